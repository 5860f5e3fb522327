// Unit tests of the value translators and of the status and error texts.
#include "ODBCValue.h"
#include "ODBCDatabaseType.h"
#include "XDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The decimal's value is the magnitude in hi32 and lo64 divided by 10 to the power scale, negated
// when the sign flag is set. For example, Dec(1250, 2, true) is -12.50.
AdoDecimal Dec(std::uint64_t lo, std::uint8_t scale, bool negative, std::uint32_t hi = 0) {
    AdoDecimal d{};
    d.lo64 = lo;
    d.hi32 = hi;
    d.scale = scale;
    d.sign = negative ? ADO_DECIMAL_NEG : 0;
    return d;
}

// One variant with the expected result of each translator. asInt and asDouble go unused for a
// VT_DATE value.
struct TextCase {
    const char* name;
    AdoVariant value;
    const char* text;
    int asInt;
    double asDouble;
    bool asBool;
};

TEST(ODBCValue, EveryValueKindAsTextIntDoubleAndBool) {
    const double july26 = 40750.0; // 2011-07-26 as an OLE date
    // All 309 digits of the largest double ("%f" adds ".000000").
    const std::string largestDouble = std::to_string(1.7976931348623157e308).substr(0, 309);
    // Int reads keep the low 32 bits of wider integers: UI8's maximum gives -1. Doubles are
    // truncated toward zero and held at 2147483647 above the int range. Number text is rounded to
    // 4 decimals with trailing zeros dropped, so -0.00001 prints "0". Among these text rows, only
    // empty text and "0" read as false. A malformed number reads as 0 for int and double but still
    // as true.
    const TextCase cases[] = {
        {"I2", AdoVariant::Int16(-300), "-300", -300, -300, true},
        {"I4", AdoVariant::Int32(-2000000000), "-2000000000", -2000000000, -2e9, true},
        {"INT zero", AdoVariant::Int(0), "0", 0, 0, false},
        {"UI1", AdoVariant::UInt8(250), "250", 250, 250, true},
        {"UI2", AdoVariant::UInt16(65000), "65000", 65000, 65000, true},
        {"UI4 above the int range", AdoVariant::UInt32(4000000000u), "4000000000",
         static_cast<int>(4000000000u), 4e9, true},
        {"UI8", AdoVariant::UInt64(18446744073709551615ull), "18446744073709551615", -1,
         18446744073709551615.0, true},
        {"I8", AdoVariant::Int64(-9000000000LL), "-9000000000",
         static_cast<int>(static_cast<std::uint32_t>(-9000000000LL)), -9e9, true},
        {"R8 whole", AdoVariant::Double(100.0), "100", 100, 100, true},
        {"R8 half", AdoVariant::Double(0.5), "0.5", 0, 0.5, true},
        {"R8 rounded to 4 decimals", AdoVariant::Double(1.23456), "1.2346", 1, 1.23456, true},
        {"R8 negative truncates toward zero", AdoVariant::Double(-2.75), "-2.75", -2, -2.75, true},
        {"R8 tiny negative is zero", AdoVariant::Double(-0.00001), "0", 0, -0.00001, true},
        {"R8 beyond int", AdoVariant::Double(1e12), "1000000000000", 2147483647, 1e12, true},
        {"R8 rounds its exact binary value", AdoVariant::Double(-0.00005), "-0.0001", 0, -0.00005,
         true},
        {"R8 largest", AdoVariant::Double(1.7976931348623157e308), largestDouble.c_str(),
         2147483647, 1.7976931348623157e308, true},
        {"R8 infinity has no text", AdoVariant::Double(HUGE_VAL), "", 2147483647, HUGE_VAL, true},
        {"R4", AdoVariant::Float(12.5f), "12.5", 12, 12.5, true},
        {"R4 zero", AdoVariant::Float(0.0f), "0", 0, 0, false},
        {"DECIMAL -12.50", AdoVariant::Decimal(Dec(1250, 2, true)), "-12.5", -12, -12.5, true},
        {"DECIMAL 3.0000", AdoVariant::Decimal(Dec(30000, 4, false)), "3", 3, 3, true},
        {"DECIMAL rounds at 4 decimals", AdoVariant::Decimal(Dec(123456789, 6, false)), "123.4568",
         123, 123.456789, true},
        {"DECIMAL large id stays exact", AdoVariant::Decimal(Dec(12345678901234567ull, 0, false)),
         "12345678901234567", 2147483647, 12345678901234567.0, true},
        {"DECIMAL zero", AdoVariant::Decimal(Dec(0, 2, false)), "0", 0, 0, false},
        {"DATE", AdoVariant::Date(july26 + 0.5), "2011/07/26 12:00:00", 0, 0, false},
        {"BSTR word", AdoVariant::TextUtf8("Müller"), "M\xfcller", 0, 0, true},
        {"BSTR number", AdoVariant::TextUtf8(" 42.7 "), " 42.7 ", 42, 42.7, true},
        {"BSTR negative number", AdoVariant::TextUtf8("-5"), "-5", -5, -5, true},
        {"BSTR zero", AdoVariant::TextUtf8("0"), "0", 0, 0, false},
        {"BSTR empty", AdoVariant::TextUtf8(""), "", 0, 0, false},
        {"BSTR not a number", AdoVariant::TextUtf8("12abc"), "12abc", 0, 0, true},
        {"BSTR sign alone", AdoVariant::TextUtf8("+"), "+", 0, 0, true},
        {"BSTR point alone", AdoVariant::TextUtf8("-."), "-.", 0, 0, true},
        {"BSTR two points", AdoVariant::TextUtf8("1.2.3"), "1.2.3", 0, 0, true},
        {"BSTR signed decimal", AdoVariant::TextUtf8("+.5"), "+.5", 0, 0.5, true},
        {"BSTR outside Windows-1252", AdoVariant::TextUtf8("\xe4\xb8\xad"), "?", 0, 0, true},
        {"BOOL true", AdoVariant::Bool(true), "True", 1, 1, true},
        {"BOOL false", AdoVariant::Bool(false), "False", 0, 0, false},
        {"NULL", AdoVariant::Null(), "", 0, 0, false},
        {"EMPTY", AdoVariant(), "", 0, 0, false},
        {"I1 has no text", AdoVariant::Int8(-3), "", -3, -3, true},
        {"byte array has no text", AdoVariant::Bytes({1, 2}), "", 0, 0, false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(ODBCValue::TranslateText(c.value, DBTypeMySQL)), c.text);
        // Int and double are not checked for dates, so the DATE row's zeros there are never
        // compared.
        if (c.value.vt != VT_DATE) {
            EXPECT_EQ(ODBCValue::TranslateInt(c.value, DBTypeMySQL), c.asInt);
            EXPECT_DOUBLE_EQ(ODBCValue::TranslateDouble(c.value), c.asDouble);
        }
        EXPECT_EQ(ODBCValue::TranslateBool(c.value), c.asBool);
    }
}

// Values between 2^31 and 2^32 survive TranslateUInt from each of these kinds. A double is
// truncated, so 3000000000.7 gives 3000000000.
TEST(ODBCValue, UnsignedReadsThroughSixtyFourBits) {
    EXPECT_EQ(ODBCValue::TranslateUInt(AdoVariant::Double(3000000000.7), DBTypeMySQL), 3000000000u);
    EXPECT_EQ(ODBCValue::TranslateUInt(AdoVariant::Int64(4000000000LL), DBTypeMySQL), 4000000000u);
    EXPECT_EQ(ODBCValue::TranslateUInt(AdoVariant::UInt32(4000000000u), DBTypeMySQL), 4000000000u);
    EXPECT_EQ(ODBCValue::TranslateUInt(AdoVariant::TextUtf8("3000000000"), DBTypeMySQL),
              3000000000u);
    EXPECT_EQ(
        ODBCValue::TranslateUInt(AdoVariant::Decimal(Dec(3000000000u, 0, false)), DBTypeMySQL),
        3000000000u);
}

// Only with DBTypeOracleODBC, and only for a negative decimal of scale 0, is the value read as an
// integer and the optional flag set. A positive value, a fraction or another type leaves the flag
// false.
TEST(ODBCValue, OracleReadsNegativeWholeDecimalsAsInts) {
    const AdoVariant negative = AdoVariant::Decimal(Dec(42, 0, true));
    bool guessed = false;
    EXPECT_EQ(std::string(ODBCValue::TranslateText(negative, DBTypeOracleODBC, &guessed)), "-42");
    EXPECT_TRUE(guessed);
    guessed = false;
    EXPECT_EQ(ODBCValue::TranslateInt(negative, DBTypeOracleODBC, &guessed), -42);
    EXPECT_TRUE(guessed);
    // Other databases, positive values and fractions are read as decimals.
    for (const auto& [value, type] :
         {std::pair{negative, DBTypeMySQL},
          std::pair{AdoVariant::Decimal(Dec(42, 0, false)), DBTypeOracleODBC},
          std::pair{AdoVariant::Decimal(Dec(425, 1, true)), DBTypeOracleODBC}}) {
        guessed = false;
        ODBCValue::TranslateText(value, type, &guessed);
        EXPECT_FALSE(guessed);
    }
}

// The whole part counts days and the fraction is the time of day in milliseconds: 0.545243055556 ×
// 86400000 ≈ 47109000. 0.0 means no date and gives -1 for both. For -1.25 the fraction counts
// forward from the day it belongs to. A fraction that rounds to 86400000 carries over to the next
// day at time 0.
TEST(ODBCValue, OleDatesAsDayNumbersAndTimes) {
    const struct {
        double ole;
        int day;
        int time;
    } cases[] = {
        {0.0, -1, -1},
        {2.0, 109573, 0}, // 1 January 1900
        {40750.0, makeDate(26, 2011, 7), 0},
        {40750.545243055556, makeDate(26, 2011, 7), 47109000}, // 13:05:09
        {-1.25, makeDate(29, 1899, 12), 21600000},             // 06:00 the day before the epoch
        {0.75, 109571, 64800000},
        {40750.9999999999, makeDate(27, 2011, 7), 0}, // rounds up to the next midnight
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ole);
        EXPECT_EQ(ODBCValue::OleDateToDay(c.ole), c.day);
        EXPECT_EQ(ODBCValue::OleDateToTime(c.ole), c.time);
    }
}

// Known codes give "name - description" and any other code gives a fixed text. The 0x100000 text
// is checked only by its prefix.
TEST(ODBCValue, FieldStatusTexts) {
    EXPECT_EQ(std::string(ODBCValue::FieldStatusText(0)), "adFieldOK - OK.");
    EXPECT_EQ(std::string(ODBCValue::FieldStatusText(6)),
              "adFieldDataOverflow - The data returned from the provider overflowed the data type "
              "of the field.");
    EXPECT_EQ(std::string(ODBCValue::FieldStatusText(0x100000)).substr(0, 28),
              "adFieldPendingUnknownDelete ");
    for (int unknown : {1, 14, 27, 0x30000})
        EXPECT_EQ(std::string(ODBCValue::FieldStatusText(unknown)), "Undefined field status.");
}

// Each provider error becomes a line: its number in lowercase hex (1045 → 415, -1 → ffffffff), a
// tab, its description in single-byte text, then CRLF. The ComErrorLine text comes last. With no
// error list, only that line is returned.
TEST(ODBCValue, ComErrorTextListsTheProviderLinesThenTheComLine) {
    AdoError first;
    first.number = 1045;
    first.description = "[28000] Access denied for user 'u'";
    AdoError second;
    second.number = -1;
    second.description = "[HY000] Größe";
    const std::vector<AdoError> errors{first, second};
    const AdoComError error(ADO_E_FAIL, "ODBC", "[28000] Access denied for user 'u'");
    EXPECT_EQ(std::string(ODBCValue::ComErrorText(&errors, error)),
              "Error number: 415\t[28000] Access denied for user 'u'\r\n"
              "Error number: ffffffff\t[HY000] Gr\xf6\xdf"
              "e\r\n"
              "COM Error Code = 80004005, Code Meaning = Unspecified error\r\n"
              "Source = ODBC, Description = [28000] Access denied for user 'u'");
    EXPECT_EQ(std::string(ODBCValue::ComErrorText(nullptr, error)),
              std::string(ODBCValue::ComErrorLine(error)));
}

} // namespace
