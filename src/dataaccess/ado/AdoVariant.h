// AdoVariant: the tagged value a field of the database layer hands out.
//
// It mirrors the VARIANT of the data-access code: a type tag from AdoTypes.h
// and the value in the matching member. Text is UTF-16 (the BSTR form) and
// binary data a byte vector; both keep their capacity when a variant is reused,
// so a reader that reads every field into one variant allocates only while
// its buffers grow.
#pragma once

#include "AdoTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class AdoVariant {
public:
    AdoVariant() : decVal{} {}

    //! Builders for a variant of one type (used by the layer and by tests).
    static AdoVariant Null();
    static AdoVariant Int16(std::int16_t value);
    static AdoVariant Int32(std::int32_t value);
    static AdoVariant Int64(std::int64_t value);
    static AdoVariant Int8(std::int8_t value);
    static AdoVariant UInt8(std::uint8_t value);
    static AdoVariant UInt16(std::uint16_t value);
    static AdoVariant UInt32(std::uint32_t value);
    static AdoVariant UInt64(std::uint64_t value);
    static AdoVariant Int(std::int32_t value);
    static AdoVariant Float(float value);
    static AdoVariant Double(double value);
    static AdoVariant Bool(bool value);
    //! An OLE date: days since 30 December 1899 plus the fraction of the day.
    static AdoVariant Date(double oleDate);
    //! The OLE date of a civil date (proleptic Gregorian, any year) and a
    //! time given as the fraction 0 <= dayFraction < 1 of its day. Before the
    //! epoch the time still counts forward from the start of the day, so it
    //! carries the sign of the day number (1899-12-29 06:00 is -1.25).
    static double OleDate(int year, unsigned month, unsigned day, double dayFraction);
    static AdoVariant Decimal(const AdoDecimal& value);
    //! A decimal from its signed 64-bit mantissa and scale.
    static AdoVariant Decimal(std::int64_t mantissa, std::uint8_t scale);
    static AdoVariant Text(std::u16string value);
    //! A BSTR converted from UTF-8 text.
    static AdoVariant TextUtf8(const std::string& utf8);
    static AdoVariant Bytes(std::vector<std::uint8_t> value);

    //! Resets to VT_EMPTY; the text and byte buffers keep their capacity.
    void Clear();

    std::uint16_t vt = VT_EMPTY;
    union {
        std::int8_t cVal;
        std::int16_t iVal;
        std::int32_t lVal;
        std::int32_t intVal;
        std::int64_t llVal;
        std::uint8_t bVal;
        std::uint16_t uiVal;
        std::uint32_t ulVal;
        std::uint64_t ullVal;
        float fltVal;
        double dblVal;
        double date;
        bool boolVal;
        AdoDecimal decVal;
    };
    std::u16string bstrVal;          //!< VT_BSTR
    std::vector<std::uint8_t> bytes; //!< VT_BYTE_ARRAY
};
