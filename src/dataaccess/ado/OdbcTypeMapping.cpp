// OdbcTypeMapping: ODBC SQL types to VARIANT types.
#include "OdbcTypeMapping.h"

#include "AdoTypes.h"
#include "AdoVariant.h"

// Each SQL type maps to a VARIANT type, a set of column attributes, and a flag for time-of-day
// values; for the integer types, isUnsigned chooses between the signed and unsigned variants.
OdbcTypeMapping MapOdbcType(SQLSMALLINT sqlType, bool isUnsigned) {
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    // GUIDs are read as their text.
    case SQL_GUID:
        return {VT_BSTR, 0, false};
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        // adFldLong keeps these columns from being bound, so they are always read in chunks with
        // SQLGetData.
        return {VT_BSTR, adFldLong, false};
    case SQL_TINYINT:
        // A signed TINYINT does not fit an unsigned byte: -5 would read as 251.
        return {static_cast<std::uint16_t>(isUnsigned ? VT_UI1 : VT_I2), 0, false};
    case SQL_SMALLINT:
        return {static_cast<std::uint16_t>(isUnsigned ? VT_UI2 : VT_I2), 0, false};
    case SQL_INTEGER:
        return {static_cast<std::uint16_t>(isUnsigned ? VT_UI4 : VT_I4), 0, false};
    case SQL_BIGINT:
        return {static_cast<std::uint16_t>(isUnsigned ? VT_UI8 : VT_I8), 0, false};
    case SQL_REAL:
        return {VT_R4, 0, false};
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return {VT_R8, 0, false};
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return {VT_DECIMAL, 0, false};
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
        // Dates and timestamps share VT_DATE; their timeOfDay flag is false, so they are read as
        // timestamps.
        return {VT_DATE, 0, false};
    case SQL_TYPE_TIME:
    case SQL_TIME:
        // The true flag sends these columns to the time-of-day reading, which places each value on
        // 1899-12-30.
        return {VT_DATE, 0, true};
    case SQL_BIT:
        return {VT_BOOL, 0, false};
    case SQL_BINARY:
    case SQL_VARBINARY:
        return {VT_BYTE_ARRAY, 0, false};
    case SQL_LONGVARBINARY:
        return {VT_BYTE_ARRAY, adFldLong, false};
    default:
        // Intervals and driver-specific types arrive as their text.
        return {VT_BSTR, 0, false};
    }
}
