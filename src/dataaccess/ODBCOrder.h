// ODBCOrder: one ascending sort key of the query model.
#pragma once

class ODBCField;

struct ODBCOrder {
    //! The field sorted on (not owned).
    ODBCField* field = nullptr;
};
