// ODBCField: one column of the query model, qualified by its table's alias.
//
// The ODBC prefix marks a data-access class, as X marks the foundation and
// SIS the framework: the class serves the MS Access provider as well as ODBC.
#pragma once

#include "DataAccessField.h"
#include "XString.h"

class ODBCTable;

class ODBCField : public DataAccessField {
public:
    ODBCField(ODBCTable* table, const XString& name, int sequence)
        : table(table), name(name), sequence(sequence) {}

    const XString& Name() const override { return name; }

    //! The table the field belongs to (not owned).
    ODBCTable* table;
    XString name;
    //! 0-based position in the select list: the column the readers ask the
    //! result for. -1 for a field that is only a condition operand.
    int sequence;
};
