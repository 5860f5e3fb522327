// ODBCProbe: existence probes per database type.
#include "ODBCProbe.h"

#include "ODBCDatabaseType.h"

namespace {

// Builds a probe marked as defined, holding one statement and the test that judges its result; the
// fallback and confirm statements keep whatever a default-constructed ODBCProbe holds.
ODBCProbe Probe(XString query, ODBCProbe::Test test) {
    ODBCProbe probe;
    probe.defined = true;
    probe.query = std::move(query);
    probe.test = test;
    return probe;
}

// Adds a second statement with its own test to a single probe. The Access table probe and the
// Informix table and field probes pair a catalogue query with a COUNT over the table itself.
ODBCProbe WithFallback(XString query, ODBCProbe::Test test, XString fallback,
                       ODBCProbe::Test fallbackTest) {
    ODBCProbe probe = Probe(std::move(query), test);
    probe.fallback = std::move(fallback);
    probe.fallbackTest = fallbackTest;
    return probe;
}

// information_schema lists only the tables and columns the account holds a
// right on: one it may not read looks absent there.
ODBCProbe Confirmed(ODBCProbe probe, XString confirm) {
    // The confirm statement selects from the table itself with WHERE 1=0, so it returns no rows
    // and only shows whether the object can be opened; only the MySQL probes attach one.
    probe.confirm = std::move(confirm);
    return probe;
}

// The name with every double quote turned into a single one (Postgres).
XString SingleQuoted(const XString& name) {
    // Replaces each double quote in place, so a name passed as "Staff" in double quotes becomes
    // 'Staff' and can stand in the format string as a string literal.
    XString text = name;
    for (int i = 0; i < text.length(); ++i)
        if (text[i] == '"')
            text[i] = '\'';
    return text;
}

} // namespace

// Chooses the statement and its test by database type and inserts name as given; only the Access
// fallback adds quotes, and only when quoteTableNames is set. DBTypeNone, DB2, Mimer and any
// unknown id fall to the default branch and get a default-constructed ODBCProbe instead of one
// built by Probe.
ODBCProbe ODBCProbe::ForTable(int databaseType, const XString& name, bool quoteTableNames) {
    const char* n = name.c_str();
    switch (databaseType) {
    case DBTypeDBaseODBC:
    case DBTypeFoxProODBC:
        return Probe(XString::format("SELECT * FROM %s", n), Opens);
    case DBTypeFoxProDBF:
    case DBTypeSybaseOLE:
        return Probe(XString::format("SELECT COUNT(*) FROM %s", n), Opens);
    // Upper-casing both sides means letter case never decides the answer here, and views (xtype V)
    // count as tables as well as user tables (xtype U).
    case DBTypeMSSQL:
        return Probe(XString::format("SELECT name FROM sysobjects WHERE (xtype = 'U' OR xtype = "
                                     "'V') AND UPPER(name) = UPPER('%s')",
                                     n),
                     RecordCount);
    case DBTypeMySQL:
        // information_schema lists the tables of every database the account can
        // see; only the connected database counts.
        return Confirmed(Probe(XString::format("SELECT TABLE_NAME FROM information_schema.TABLES T "
                                               "WHERE (table_name = '%s' AND table_schema = "
                                               "DATABASE())",
                                               n),
                               RecordCount),
                         XString::format("SELECT * FROM %s WHERE 1=0", n));
    case DBTypeSQLite:
        return Probe(
            XString::format("SELECT * FROM sqlite_master WHERE type='table' AND name='%s'", n),
            Opens);
    // Access first asks its system catalogue and judges by row count; its fallback counts the rows
    // of the table itself, naming it in double quotes when quoteTableNames is set.
    case DBTypeAccess:
        return WithFallback(
            XString::format("SELECT Name FROM MSysObjects WHERE Type=1 AND Flags=0 AND Name='%s'",
                            n),
            RecordCount,
            XString::format(
                quoteTableNames ? "Select COUNT(*) From \"%s\"" : "Select COUNT(*) From %s", n),
            RecordCount);
    // The format puts no quotes of its own around the name, so the name is expected to arrive in
    // double quotes, which SingleQuoted turns into a literal: "Staff" gives tablename = 'Staff'.
    // Only tables owned by current_user count.
    case DBTypePostgres:
        return Probe(XString::format("SELECT tablename FROM pg_tables WHERE tableowner = "
                                     "current_user AND tablename = %s",
                                     SingleQuoted(name).c_str()),
                     RecordCount);
    // All three Oracle types share one probe on all_tab_columns, so a table is found through its
    // columns; DISTINCT keeps a single row per table name.
    case DBTypeOracleODBC:
    case DBTypeOracleOLE:
    case DBTypeOracleMSDAORA:
        return Probe(XString::format("SELECT DISTINCT table_name FROM all_tab_columns WHERE "
                                     "UPPER(table_name) = UPPER('%s')",
                                     n),
                     RecordCount);
    case DBTypeSybaseODBC:
        return Probe(XString::format("SELECT name FROM sysobjects WHERE (type = 'U' OR type = 'V') "
                                     "AND UPPER(name) = UPPER('%s')",
                                     n),
                     RecordCount);
    case DBTypeProgress:
        return Probe(XString::format("SELECT DISTINCT tbl FROM sysprogress.\"SYSTABLES\" WHERE "
                                     "UPPER(tbl) = UPPER('%s')",
                                     n),
                     Opens);
    // Informix reads the first column because COUNT(*) returns exactly one row whether or not the
    // table is listed, so the row count alone could not tell.
    case DBTypeInformix:
        return WithFallback(
            XString::format("SELECT COUNT(*) FROM systables WHERE tabname = '%s'", n), FirstColumn,
            XString::format("Select COUNT(*) From %s", n), FirstColumn);
    case DBTypeTopSpeed:
    case DBTypeLotusNotes:
        return Probe(XString::format("Select COUNT(*) From %s", n), Opens);
    // CA-Datacom counts the table and reads the first column, while Top Speed and Lotus Notes only
    // need the statement to open.
    case DBTypeCADatacom:
        return Probe(XString::format("Select COUNT(*) From %s", n), FirstColumn);
    default:
        return ODBCProbe();
    }
}

// Keeps ForTable's layout by type. Sybase OLE here selects the column directly, like the dBase and
// FoxPro ODBC types, whereas its table probe shares FoxPro DBF's COUNT(*).
ODBCProbe ODBCProbe::ForField(int databaseType, const XString& table, const XString& field,
                              bool quoteFieldNames, bool quoteTableNames) {
    const char* t = table.c_str();
    const char* f = field.c_str();
    switch (databaseType) {
    case DBTypeDBaseODBC:
    case DBTypeFoxProODBC:
    case DBTypeSybaseOLE:
        return Probe(XString::format("SELECT %s FROM %s", f, t), Opens);
    case DBTypeFoxProDBF:
        return Probe(XString::format("SELECT COUNT(%s) FROM %s", f, t), Opens);
    case DBTypeMSSQL:
    case DBTypeSybaseODBC:
        return Probe(XString::format("SELECT syscolumns.name FROM syscolumns JOIN sysobjects ON "
                                     "syscolumns.id=sysobjects.id WHERE UPPER(sysobjects.name) = "
                                     "UPPER('%s') AND UPPER(syscolumns.name) = UPPER('%s')",
                                     t, f),
                     RecordCount);
    case DBTypeMySQL:
        return Confirmed(Probe(XString::format("SELECT column_name FROM information_schema.COLUMNS "
                                               "C WHERE (table_name = '%s' AND column_name = '%s' "
                                               "AND table_schema = DATABASE())",
                                               t, f),
                               RecordCount),
                         XString::format("SELECT %s FROM %s WHERE 1=0", f, t));
    case DBTypeSQLite:
        return Probe(XString::format(
                         "SELECT sql FROM sqlite_master WHERE name='%s' AND sql LIKE '%s '", t, f),
                     Opens);
    // Picks one of four formats from the two quote flags; with both set a field Name of table
    // Staff gives Select COUNT("Name") From "Staff". There is neither a catalogue step nor a
    // fallback here.
    case DBTypeAccess: {
        const char* format = quoteFieldNames ? (quoteTableNames ? "Select COUNT(\"%s\") From \"%s\""
                                                                : "Select COUNT(\"%s\") From %s")
                                             : (quoteTableNames ? "Select COUNT(%s) From \"%s\""
                                                                : "Select COUNT(%s) From %s");
        return Probe(XString::format(format, f, t), RecordCount);
    }
    case DBTypePostgres:
        return Probe(
            XString::format("SELECT attname AS testfield FROM pg_class, pg_attribute WHERE "
                            "relname = %s AND pg_class.oid = attrelid  AND attnum > 0 "
                            "AND attname='%s'",
                            SingleQuoted(table).c_str(), f),
            RecordCount);
    case DBTypeOracleODBC:
    case DBTypeOracleOLE:
    case DBTypeOracleMSDAORA:
        return Probe(XString::format("SELECT column_name FROM all_tab_columns WHERE "
                                     "UPPER(table_name) = UPPER('%s') AND UPPER(column_name) = "
                                     "UPPER('%s')",
                                     t, f),
                     RecordCount);
    // The arguments run field first, then table, matching the order of the placeholders: the
    // column name, then the table name in the subquery over pub."_file".
    case DBTypeProgress:
        return Probe(XString::format("SELECT \"_Field-Name\" FROM pub.\"_field\" WHERE "
                                     "\"_Field-Name\" = '%s' AND \"_file-recid\" = (SELECT ROWID "
                                     "FROM pub.\"_file\" WHERE \"_file-name\" = '%s')",
                                     f, t),
                     RecordCount);
    // The catalogue query is judged by its row count, while the fallback COUNT of the column is
    // judged by its first column, since a COUNT always yields one row.
    case DBTypeInformix:
        return WithFallback(
            XString::format("select tabid from systables where tabname='%s' and colname = '%s' ", t,
                            f),
            RecordCount, XString::format("Select COUNT(%s) From %s", f, t), FirstColumn);
    // Top Speed quotes only the field and never the table, whatever quoteTableNames says; Lotus
    // Notes always quotes both.
    case DBTypeTopSpeed:
        return Probe(XString::format(quoteFieldNames ? "Select COUNT(\"%s\") From %s"
                                                     : "Select COUNT(%s) From %s",
                                     f, t),
                     Opens);
    case DBTypeLotusNotes:
        return Probe(XString::format("SELECT \"%s\" FROM \"%s\"", f, t), Opens);
    case DBTypeCADatacom:
        return Probe(XString::format("Select COUNT(%s) From %s", f, t), RecordCount);
    default:
        return ODBCProbe();
    }
}

// Returns the statement that lists every column of one table, which lets one read answer many
// field probes. It is empty on every type but MySQL and for any name that ColumnKey rejects, so
// such a name never enters the quoted literal.
XString ODBCProbe::ForColumnList(int databaseType, const XString& tableName) {
    if (databaseType != DBTypeMySQL || ColumnKey(tableName).empty())
        return XString();
    return XString::format("SELECT column_name FROM information_schema.COLUMNS C WHERE "
                           "(table_name = '%s' AND table_schema = DATABASE())",
                           tableName.c_str());
}

// Turns a name into a comparison key: ASCII lower-case letters become upper case and trailing
// spaces are dropped, so "staffId  " and "STAFFID" both give "STAFFID". An empty key means the
// name cannot be compared.
std::string ODBCProbe::ColumnKey(const XString& name) {
    std::string key;
    key.reserve(static_cast<std::size_t>(name.length()));
    for (int i = 0; i < name.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A control character, a byte outside printable ASCII, a single quote, a backslash or a
        // question mark rejects the whole name; the key comes back empty, the same as for an empty
        // name.
        if (c < 0x20 || c > 0x7E || c == '\'' || c == '\\' || c == '?')
            return std::string();
        key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    // Only trailing spaces are trimmed; leading and inner spaces stay in the key, and a name made
    // only of spaces also ends up empty.
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    return key;
}
