// AdoTypes: the constants and small value types shared by the database layer.
//
// The data-access classes were shaped around ActiveX Data Objects: VARIANT type
// tags, HRESULTs, field status and attribute values, cursor types. This header
// keeps those numbers so that the callers read the same values on Linux,
// where the layer talks to unixODBC and reads Access files itself instead.
#pragma once

#include <cstdint>

//! Type tag of an AdoVariant; the numbers are those of the VARIANT type tags.
enum AdoVarType : std::uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
};

//! The byte-array tag (VT_ARRAY | VT_UI1) used for binary columns.
constexpr std::uint16_t VT_BYTE_ARRAY = VT_ARRAY | VT_UI1;

//! A DECIMAL value: a 96-bit unsigned mantissa, a power-of-ten scale and a sign.
//! A plain aggregate; value-initialise it (AdoDecimal{}) for zero.
struct AdoDecimal {
    std::uint8_t scale; //!< digits after the decimal point (0-28)
    std::uint8_t sign;  //!< 0x80 for a negative value, else 0
    std::uint32_t hi32; //!< bits 64-95 of the mantissa
    std::uint64_t lo64; //!< bits 0-63 of the mantissa
};

//! The sign byte of a negative AdoDecimal.
constexpr std::uint8_t ADO_DECIMAL_NEG = 0x80;

//! Result codes carried by AdoComError, in HRESULT form.
using AdoHResult = std::int32_t;
constexpr AdoHResult ADO_E_FAIL = static_cast<AdoHResult>(0x80004005);
//! An operation on a closed connection or recordset.
constexpr AdoHResult ADO_E_OBJECT_CLOSED = static_cast<AdoHResult>(0x800A0E78);
//! An operation on an open object that needs it closed.
constexpr AdoHResult ADO_E_OBJECT_OPEN = static_cast<AdoHResult>(0x800A0E79);
//! No current record: the recordset is at BOF or EOF.
constexpr AdoHResult ADO_E_NO_CURRENT_RECORD = static_cast<AdoHResult>(0x800A0BCD);
//! A field position outside the columns of the result.
constexpr AdoHResult ADO_E_ITEM_NOT_FOUND = static_cast<AdoHResult>(0x800A0CC1);
//! A connection string for a provider that this system does not have.
constexpr AdoHResult ADO_E_PROVIDER_NOT_FOUND = static_cast<AdoHResult>(0x800A0E7A);

//! Object state as reported by State(): closed or open.
enum AdoObjectState : int { adStateClosed = 0, adStateOpen = 1 };

//! Cursor types a recordset can be opened with.
enum AdoCursorType : int { adOpenForwardOnly = 0, adOpenStatic = 3 };

//! Field attribute bit of a long (BLOB or long text) column.
constexpr int adFldLong = 0x80;
//! Field attribute bit of a column that may hold NULL.
constexpr int adFldIsNullable = 0x20;

//! Field status values used by the layer.
enum AdoFieldStatus : int {
    adFieldOK = 0,
    adFieldCantConvertValue = 2,
    //! The source holds a value that has no VARIANT form and stands for no
    //! value: a MySQL "zero" date (0000-00-00, or a zero month or day). It
    //! reads as VT_NULL, like a NULL.
    adFieldIsNull = 3,
    adFieldDataOverflow = 6,
};
