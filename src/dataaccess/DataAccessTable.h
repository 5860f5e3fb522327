// DataAccessTable: a table of a query as the export writer and the engine see it.
//
// The abstract face of a query-model table; ODBCTable is the one
// implementation. Tables belong to the data-access object that created them.
#pragma once

#include "XString.h"

class DataAccessTable {
public:
    virtual ~DataAccessTable() = default;
    //! The name written into the SQL text.
    virtual const XString& Name() const = 0;
};
