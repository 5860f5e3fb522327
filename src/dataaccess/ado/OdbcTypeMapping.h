// OdbcTypeMapping: the VARIANT type that values of an ODBC SQL type are given as.
//
// Private to the ODBC provider. Character types become BSTR (long ones with
// the adFldLong attribute), integers the VARIANT integer of their size and
// signedness, DECIMAL and NUMERIC a DECIMAL, dates and times an OLE DATE, BIT
// a BOOL, binary types a byte array; any other type arrives as its text.
#pragma once

#include "OdbcHandle.h"

#include <cstdint>

struct OdbcTypeMapping {
    std::uint16_t vt;
    //! adFldLong for long text and binary types.
    int attributes;
    //! A TIME type: its values are times of day.
    bool timeOfDay;
};

//! The mapping of sqlType; isUnsigned as the driver describes the column.
OdbcTypeMapping MapOdbcType(SQLSMALLINT sqlType, bool isUnsigned);
