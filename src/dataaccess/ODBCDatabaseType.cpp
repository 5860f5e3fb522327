// ODBCDatabaseType: names of the database types.
#include "ODBCDatabaseType.h"

// Maps an id to its display name by indexing a table laid out in the order of the enum, so id 9
// (DBTypeAccess) reads names[9], "Access", and id 0 (DBTypeNone) reads the empty first entry.
XString DatabaseTypeName(int databaseType) {
    static const char* const names[] = {"",
                                        "dBase IV (ODBC)",
                                        "dBase IV (XBase)",
                                        "FoxPro (ODBC)",
                                        "FoxPro (DBF)",
                                        "MSSQL",
                                        "MySQL",
                                        "SQLite",
                                        "DB2",
                                        "Access",
                                        "Postgres",
                                        "Oracle (ODBC)",
                                        "Oracle (OLE)",
                                        "Oracle Microsoft OLE (MSDAORA)",
                                        "Sybase (OLE)",
                                        "Sybase ODBC",
                                        "Progress",
                                        "Mimer",
                                        "Informix",
                                        "Top Speed",
                                        "Lotus Notes",
                                        "CA-Datacom"};
    // A negative id, or one at or past the table's 22 entries, returns an empty string instead of
    // reading outside the array; id 22 already gives "", as does -1.
    if (databaseType < 0 || databaseType >= static_cast<int>(std::size(names)))
        return XString();
    return XString(names[databaseType]);
}
