// AdoVariant: builders of the tagged value.
#include "AdoVariant.h"

#include "AdoText.h"

#include <cstdint>
#include <utility>

namespace {

// Days from 1 March of year 0 (proleptic Gregorian) for a civil date.
std::int64_t CivilDays(std::int64_t y, unsigned m, unsigned d) {
    // Months are counted from March, so January and February belong to the previous year and a
    // leap day falls last in the shifted year; for 1899-12-30, y stays 1899 and the result is
    // 693899.
    y -= m <= 2;
    // Rounds the 400-year era toward minus infinity, so yoe stays within 0 to 399 for negative
    // years as well.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day of the shifted year, 0 to 365: (153*k+2)/5 sums the 31/30-day month pattern from
    // March, giving 0 for March and 306 for January.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // The day within the era, 0 to 146096: 365 days a year, plus a leap day every fourth year,
    // minus one every century.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Each 400-year era holds exactly 146097 days.
    return era * 146097 + static_cast<std::int64_t>(doe);
}

} // namespace

double AdoVariant::OleDate(int year, unsigned month, unsigned day, double dayFraction) {
    // Day 0 of OLE dates is computed once; subtracting it gives 1 for 1899-12-31 and -1 for
    // 1899-12-29.
    static const std::int64_t epoch = CivilDays(1899, 12, 30);
    const double days = static_cast<double>(CivilDays(year, month, day) - epoch);
    // The epoch day itself counts as non-negative, so 1899-12-30 at noon gives 0.5.
    return days >= 0 ? days + dayFraction : days - dayFraction;
}

namespace {
// Sets the tag and makes a zero-filled decVal the active union member; each builder then writes
// its own member over it.
AdoVariant Tagged(std::uint16_t vt) {
    AdoVariant v;
    v.vt = vt;
    v.decVal = AdoDecimal{};
    return v;
}
} // namespace

AdoVariant AdoVariant::Null() {
    return Tagged(VT_NULL);
}

AdoVariant AdoVariant::Int16(std::int16_t value) {
    AdoVariant v = Tagged(VT_I2);
    v.iVal = value;
    return v;
}

AdoVariant AdoVariant::Int32(std::int32_t value) {
    AdoVariant v = Tagged(VT_I4);
    v.lVal = value;
    return v;
}

AdoVariant AdoVariant::Int64(std::int64_t value) {
    AdoVariant v = Tagged(VT_I8);
    v.llVal = value;
    return v;
}

AdoVariant AdoVariant::Int8(std::int8_t value) {
    AdoVariant v = Tagged(VT_I1);
    v.cVal = value;
    return v;
}

AdoVariant AdoVariant::UInt8(std::uint8_t value) {
    AdoVariant v = Tagged(VT_UI1);
    v.bVal = value;
    return v;
}

AdoVariant AdoVariant::UInt16(std::uint16_t value) {
    AdoVariant v = Tagged(VT_UI2);
    v.uiVal = value;
    return v;
}

AdoVariant AdoVariant::UInt32(std::uint32_t value) {
    AdoVariant v = Tagged(VT_UI4);
    v.ulVal = value;
    return v;
}

AdoVariant AdoVariant::UInt64(std::uint64_t value) {
    AdoVariant v = Tagged(VT_UI8);
    v.ullVal = value;
    return v;
}

AdoVariant AdoVariant::Int(std::int32_t value) {
    AdoVariant v = Tagged(VT_INT);
    v.intVal = value;
    return v;
}

AdoVariant AdoVariant::Float(float value) {
    AdoVariant v = Tagged(VT_R4);
    v.fltVal = value;
    return v;
}

AdoVariant AdoVariant::Double(double value) {
    AdoVariant v = Tagged(VT_R8);
    v.dblVal = value;
    return v;
}

AdoVariant AdoVariant::Bool(bool value) {
    AdoVariant v = Tagged(VT_BOOL);
    v.boolVal = value;
    return v;
}

AdoVariant AdoVariant::Date(double oleDate) {
    AdoVariant v = Tagged(VT_DATE);
    v.date = oleDate;
    return v;
}

AdoVariant AdoVariant::Decimal(const AdoDecimal& value) {
    AdoVariant v = Tagged(VT_DECIMAL);
    v.decVal = value;
    return v;
}

AdoVariant AdoVariant::Decimal(std::int64_t mantissa, std::uint8_t scale) {
    AdoDecimal d{};
    d.scale = scale;
    d.sign = mantissa < 0 ? ADO_DECIMAL_NEG : 0;
    // The magnitude is taken in unsigned arithmetic, so INT64_MIN gives 2^63 without signed
    // overflow; for example, -12340 with scale 4 becomes lo64 12340 with the negative sign, that
    // is -1.2340.
    d.lo64 = mantissa < 0 ? 0 - static_cast<std::uint64_t>(mantissa)
                          : static_cast<std::uint64_t>(mantissa);
    return Decimal(d);
}

AdoVariant AdoVariant::Text(std::u16string value) {
    AdoVariant v = Tagged(VT_BSTR);
    v.bstrVal = std::move(value);
    return v;
}

AdoVariant AdoVariant::TextUtf8(const std::string& utf8) {
    return Text(AdoText::Utf8ToUtf16(utf8));
}

AdoVariant AdoVariant::Bytes(std::vector<std::uint8_t> value) {
    AdoVariant v = Tagged(VT_BYTE_ARRAY);
    v.bytes = std::move(value);
    return v;
}

void AdoVariant::Clear() {
    vt = VT_EMPTY;
    // Zeroes the union, so a reused variant keeps no value from its previous type.
    decVal = AdoDecimal{};
    bstrVal.clear();
    bytes.clear();
}
