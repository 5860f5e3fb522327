// ODBCOrder: one ascending sort key of the query model.
//
// The ODBC prefix marks a data-access class, as X marks the foundation and
// SIS the framework: the class serves the MS Access provider as well as ODBC.
#pragma once

class ODBCField;

struct ODBCOrder {
    //! The field sorted on (not owned).
    ODBCField* field = nullptr;
};
