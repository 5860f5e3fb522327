// Unit tests of the numbers and dates read from the text the sources write.
#include "AdoValueText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "<sign><mantissa>e-<scale>" of a decimal.
std::string Render(const AdoDecimal& d) {
    // The mantissa is 96 bits wide: hi32 supplies bits 64 to 95 above the 64 bits of lo64, so a
    // 128-bit integer holds it without loss.
    const unsigned __int128 m = (static_cast<unsigned __int128>(d.hi32) << 64) | d.lo64;
    std::string digits;
    // Digits are taken least significant first and each one is inserted at the front. The
    // digits.empty() test runs the body once for a zero mantissa, so zero renders as "0" instead
    // of as empty text.
    for (unsigned __int128 r = m; r != 0 || digits.empty(); r /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(r % 10)));
    return std::string(d.sign ? "-" : "") + digits + "e-" + std::to_string(d.scale);
}

// Trailing zeros stay in the scale, so "-12.3400" gives 123400 with scale 4. "-0.00" renders
// without a minus sign, so the parser clears the sign of a zero. The limit is 2^96 - 1: one more
// than that is refused outright, while extra fraction digits are rounded away. The 29-digit
// fraction keeps 28 digits, and its dropped 9 rounds ...78 up to ...79. In "...033.54" one
// fraction digit fits, so 5.4 rounds down to 5 and lands exactly on the maximum.
TEST(AdoValueText, ParsesDecimalsWithinTheirLimits) {
    const std::string max96 = "79228162514264337593543950335"; // 2^96 - 1
    const struct {
        std::string text;
        // A null entry means ParseDecimal must return false.
        const char* parsed; // null: refused
    } cases[] = {
        {"-12.3400", "-123400e-4"},
        {" +7 ", "7e-0"},
        {"-0.00", "0e-2"},
        {".5", "5e-1"},
        {max96, "79228162514264337593543950335e-0"},
        {"79228162514264337593543950336", nullptr}, // 2^96
        // Digits beyond what the mantissa holds are rounded away.
        {"0.12345678901234567890123456789", "1234567890123456789012345679e-28"},
        {"7922816251426433759354395033.54", "79228162514264337593543950335e-1"},
        {"7922816251426433759354395033.44", "79228162514264337593543950334e-1"},
        {"", nullptr},
        {"-", nullptr},
        {"1.2.3", nullptr},
        {"12x", nullptr},
        {"1e5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AdoDecimal value{};
        // ASSERT rather than EXPECT: a wrong verdict ends the test, so Render never runs on a
        // value the parser did not fill.
        ASSERT_EQ(AdoValueText::ParseDecimal(c.text, value), c.parsed != nullptr);
        if (c.parsed) {
            EXPECT_EQ(Render(value), c.parsed);
        }
    }
}

// Results are day counts, with the day of the first case as 0 and the time of day as a fraction,
// so 18:00 adds 0.75. Before day 0 the fraction moves away from zero: 06:00 on day -1 is -1.25,
// not -0.75. Slash forms put the month first, so 13 in that place is refused. Two-digit years are
// refused, and so are a bare point or ten fraction digits after the seconds.
TEST(AdoValueText, ReadsDatesInEveryFormTheSourcesWrite) {
    struct Case {
        const char* text;
        bool ok;
        double date;
    };
    const Case cases[] = {
        {"30-Dec-1899", true, 0},
        {"07-Sep-2026", true, 46272},
        {"7-september-2026", true, 46272},
        {"9/7/2026", true, 46272},
        {"09/07/2026", true, 46272},
        {"2026-09-07", true, 46272},
        {"9/7/2026 18:00", true, 46272.75},
        {"2026-09-07 18:00:00", true, 46272.75},
        {"2026-09-07 18:00:00.500000", true, 46272.75 + 0.5 / 86400},
        {"2026-09-07  18:00:00", true, 46272.75},
        {"29-Dec-1899", true, -1},
        {"29-Dec-1899 06:00", true, -1.25},
        {"31-Dec-9999", true, 2958465},
        {"29-Feb-2024", true, 45351},
        {"29-Feb-2023", false, 0},
        {"13/1/2026", false, 0},
        {"9/7/26", false, 0},
        {"", false, 0},
        {"9/7/2026 25:00", false, 0},
        {"9/7/2026x", false, 0},
        {"2026-09-07 18:00:00.", false, 0},
        {"2026-09-07 18:00:00.1234567890", false, 0},
        {"0000-00-00", false, 0},
        {"2009-00-10", false, 0},
        {"0099-01-01", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double date = -99;
        ASSERT_EQ(AdoValueText::TryParseDate(c.text, true, date), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(date, c.date);
        }
    }
}

// Fractions of a second are scaled to nanoseconds, so ".5" gives 500000000. Hour 24, minute 60, an
// hour alone and a trailing blank are all refused.
TEST(AdoValueText, ReadsTimesOfDayAndTellsZeroDates) {
    const struct {
        const char* text;
        bool ok;
        unsigned hour, minute, second;
        unsigned long nanos;
    } times[] = {
        {"13:05:09", true, 13, 5, 9, 0},
        {"7:05", true, 7, 5, 0, 0},
        {"23:59:59.999999999", true, 23, 59, 59, 999999999},
        {"00:00:00.5", true, 0, 0, 0, 500000000},
        {"24:00:00", false, 0, 0, 0, 0},
        {"12:60", false, 0, 0, 0, 0},
        {"12", false, 0, 0, 0, 0},
        {"12:00:00 ", false, 0, 0, 0, 0},
    };
    for (const auto& c : times) {
        SCOPED_TRACE(c.text);
        // The outputs start at 99, so a parser that reported success without writing them would be
        // caught.
        unsigned hour = 99, minute = 99, second = 99;
        unsigned long nanos = 99;
        ASSERT_EQ(AdoValueText::TryParseTime(c.text, hour, minute, second, nanos), c.ok);
        if (c.ok) {
            EXPECT_EQ(hour, c.hour);
            EXPECT_EQ(minute, c.minute);
            EXPECT_EQ(second, c.second);
            EXPECT_EQ(nanos, c.nanos);
        }
    }

    // A zero date is the year-month-day form with "00" as the month or the day, with or without a
    // time part.
    for (const char* zero :
         {"0000-00-00", "0000-00-00 00:00:00", "2009-00-00", "2009-05-00", "2009-00-17 10:00:00"})
        EXPECT_TRUE(AdoValueText::IsZeroDate(zero)) << zero;
    // The slash form, day-first order, a single "0" in place of "00" and empty text are not zero
    // dates.
    for (const char* date : {"2009-05-17", "0000-01-01", "2010-10-10 00:00:00", "9/0/2009",
                             "00-00-0000", "2009-0-00", ""})
        EXPECT_FALSE(AdoValueText::IsZeroDate(date)) << date;
}

} // namespace
