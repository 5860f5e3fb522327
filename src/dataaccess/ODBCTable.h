// ODBCTable: one table of the query model.
//
// The ODBC prefix marks a data-access class, as X marks the foundation and
// SIS the framework: the class serves the MS Access provider as well as ODBC.
#pragma once

#include "DataAccessTable.h"
#include "XString.h"

class ODBCTable : public DataAccessTable {
public:
    //! An empty alias is replaced by sqlName, so such a table is written
    //! without an alias.
    ODBCTable(const XString& sqlName, const XString& lookupName, const XString& alias)
        : sqlName(sqlName), lookupName(lookupName), alias(alias.isEmpty() ? sqlName : alias) {}

    const XString& Name() const override { return sqlName; }

    //! The name written into the SQL text.
    XString sqlName;
    //! The name the existence probes look for.
    XString lookupName;
    //! The name that qualifies the table's fields.
    XString alias;
};
