// DataAccessField: a selected column of a query as the export writer sees it.
//
// The abstract face of a query-model field; ODBCField is the one
// implementation. The table writer keeps one per output column (its name
// appears in log lines) and hands it back to the data-access readers.
#pragma once

#include "XString.h"

class DataAccessField {
public:
    virtual ~DataAccessField() = default;
    //! The column name.
    virtual const XString& Name() const = 0;
};
