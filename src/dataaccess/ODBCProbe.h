// ODBCProbe: the catalogue queries that tell whether a table or a column exists.
//
// Each database type has its own probe text and its own test of the result.
// Some types have two probes: the first (usually a catalogue table that may
// not be readable) is tried with a trial query, and the fallback is used when
// it cannot be opened. ODBCDataAccess runs them; this class only writes them.
#pragma once

#include "XString.h"

struct ODBCProbe {
    //! How a probe's result is judged.
    enum Test {
        Opens,       //!< the probe opened
        RecordCount, //!< it returned at least one record
        FirstColumn, //!< its first record holds a number above 0 in the first column
    };

    //! False for a type without probes; the other members are then empty.
    bool defined = false;
    XString query;
    Test test = Opens;
    //! When not empty: query is run only when a trial run of it succeeds,
    //! otherwise fallback is used and judged by fallbackTest.
    XString fallback;
    Test fallbackTest = Opens;

    //! The table probe of databaseType for tableName.
    static ODBCProbe ForTable(int databaseType, const XString& tableName, bool quoteTableNames);
    //! The column probe of databaseType for fieldName in tableName.
    static ODBCProbe ForField(int databaseType, const XString& tableName, const XString& fieldName,
                              bool quoteFieldNames, bool quoteTableNames);
};
