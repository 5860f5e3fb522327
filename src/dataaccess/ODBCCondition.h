// ODBCCondition: one condition of the WHERE clause of the query model.
//
// A condition with a right field is a join condition (left op right); one
// without is a value condition (left op value), whose value is literal SQL
// text already quoted by the caller.
//
// The ODBC prefix marks a data-access class, as X marks the foundation and
// SIS the framework: the class serves the MS Access provider as well as ODBC.
#pragma once

#include "XString.h"

class ODBCField;

struct ODBCCondition {
    //! Written before the condition when it is not the first: "AND", "OR", "AND (".
    XString conjunction;
    //! Left operand (not owned, never null).
    ODBCField* left = nullptr;
    //! Comparison operator: "=", ">=", "<=" ...
    XString op;
    //! Right operand of a join condition (not owned); null for a value condition.
    ODBCField* right = nullptr;
    //! Right operand of a value condition, written exactly as stored.
    XString value;
};
