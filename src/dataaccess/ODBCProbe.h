// ODBCProbe: the catalogue queries that tell whether a table or a column exists.
//
// Each database type has its own probe text and its own test of the result.
// Some types have two probes: the first (usually a catalogue table that may
// not be readable) is tried with a trial query, and the fallback is used when
// it cannot be opened. A catalogue that only lists what the account may
// see cannot tell a missing object from a hidden one, so such a probe also
// has a confirming statement that reads the object itself. ODBCDataAccess
// runs them; this class only writes them.
//
// The ODBC prefix marks a data-access class, as X marks the foundation and
// SIS the framework: the class serves the MS Access provider as well as ODBC.
#pragma once

#include "XString.h"

#include <string>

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
    //! When not empty: a probe that found nothing is asked again with this
    //! statement, which selects no rows from the object itself. It opens when
    //! the object is there and readable, and fails with the database's "no
    //! such table" or "no such column" when it is absent; any other failure
    //! (a hidden column, a time-out, a lost connection) is a failed probe.
    XString confirm;

    //! The table probe of databaseType for tableName.
    static ODBCProbe ForTable(int databaseType, const XString& tableName, bool quoteTableNames);
    //! The column probe of databaseType for fieldName in tableName.
    static ODBCProbe ForField(int databaseType, const XString& tableName, const XString& fieldName,
                              bool quoteFieldNames, bool quoteTableNames);

    //! The catalogue statement that lists, in its first column, every column of
    //! tableName that the column probe of databaseType could find, so that one
    //! statement a table answers all its column probes; empty when the type
    //! has none or when tableName is not a plain name (see ColumnKey).
    static XString ForColumnList(int databaseType, const XString& tableName);
    //! The form in which the column probe's catalogue compares a column name
    //! of plain ASCII (letter case and trailing blanks ignored, as the
    //! catalogue's collation does): the name in upper case without trailing
    //! blanks. Empty for a name that the list cannot answer for exactly: an
    //! empty name, or one with a quote, a backslash, a control character, a
    //! question mark (what a character without an 8-bit form turns into) or
    //! a byte above 127 (which the collation may equate with an ASCII letter).
    static std::string ColumnKey(const XString& name);
};
