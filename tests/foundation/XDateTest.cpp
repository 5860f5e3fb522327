// Tests of day numbers, the date and date-time token formats and the date parser.
#include "XDate.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace chrono = std::chrono;

// The calendar as the standard library computes it, independent of ours.
chrono::year_month_day civilDate(int dayNumber) {
    // Day number 0 is 1 January 1600, so adding dayNumber days to that date gives the reference
    // date to compare against.
    return chrono::year_month_day{chrono::sys_days{chrono::year{1600} / chrono::January / 1} +
                                  chrono::days{dayNumber}};
}

int date(int year, int month, int day) {
    // makeDate takes day, year, month in that order. This helper accepts year, month, day and
    // reorders them.
    return makeDate(day, year, month);
}

} // namespace

TEST(XDate, makeDateFixedPoints) {
    EXPECT_EQ(makeDate(1, 1600, 1), 0);
    EXPECT_EQ(makeDate(31, 1600, 1), 30);
    EXPECT_EQ(makeDate(1, 1600, 2), 31);
    // 1600 is divisible by 400 and so is a leap year. That makes 29 February day 59 and 1 March
    // day 60.
    EXPECT_EQ(makeDate(29, 1600, 2), 59);
    EXPECT_EQ(makeDate(1, 1600, 3), 60);
    // A date before 1600, a zero day or a zero month all give -1, the value used for "no date".
    EXPECT_EQ(makeDate(1, 1599, 12), -1);
    EXPECT_EQ(makeDate(0, 2011, 7), -1);
    EXPECT_EQ(makeDate(1, 2011, 0), -1);
    // Not range-checked: day 32 of January is 1 February.
    EXPECT_EQ(makeDate(32, 2011, 1), makeDate(1, 2011, 2));
    int y, m, d;
    // splitDate reverses makeDate, returning year, month and day through its reference parameters.
    splitDate(makeDate(26, 2011, 7), y, m, d);
    EXPECT_EQ(y, 2011);
    EXPECT_EQ(m, 7);
    EXPECT_EQ(d, 26);
    // Saturday, 1 January 1600; Tuesday, 26 July 2011.
    EXPECT_EQ(weekday(0), 5);
    EXPECT_EQ(weekday(makeDate(26, 2011, 7)), 1);
}

TEST(XDate, dayNumbersAgreeWithTheStandardCalendar) {
    // Every day from 1600 to beyond 2200, and a sample far beyond.
    for (int n = 0; n < 240000; n += (n < 230000 ? 1 : 997)) {
        // The step is one day up to 230000, then 997 days, so every date through the early 2200s
        // is checked and only a sparse sample after that.
        const chrono::year_month_day expected = civilDate(n);
        const int ey = int(expected.year());
        const int em = int(unsigned(expected.month()));
        const int ed = int(unsigned(expected.day()));
        int y, m, d;
        splitDate(n, y, m, d);
        ASSERT_TRUE(y == ey && m == em && d == ed) << n << ": " << y << "-" << m << "-" << d
                                                   << " expected " << ey << "-" << em << "-" << ed;
        ASSERT_EQ(makeDate(ed, ey, em), n);
        // weekday counts Monday as 0, while iso_encoding counts Monday as 1, hence the +1.
        ASSERT_EQ(weekday(n) + 1, int(chrono::weekday{chrono::sys_days{expected}}.iso_encoding()))
            << n;
    }
}

TEST(XDate, formatDateTokens) {
    const int d = date(2011, 7, 26); // a Tuesday
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"YYYY-MM-DD", "2011-07-26"},
        {"DD-MMM-YYYY", "26-Jul-2011"},
        {"dd-mmm-yyyy", "26-Jul-2011"},
        {"mm/dd/yyyy", "07/26/2011"},
        {"M/D/YY", "7/26/11"},
        {"Y", "1"},
        {"MMMM D, YYYY", "July 26, 2011"},
        {"DDD DDDD", "Tue Tuesday"},
        {"W WW WWW WWWW WWWWW", "T Tu Tue Tuesday Tuesday"},
        {"YYY|YYYYY", "YYY|YYYYY"},
        {"HH:NN:SS AA LLL x", "HH:NN:SS AA LLL x"},
        {"", ""},
    };
    // Upper- and lower-case tokens give the same text. A lone Y gives the year's last digit, 1 for
    // 2011. Runs of three or five Y's, and the time tokens, are copied through unchanged by
    // formatDate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_STREQ(formatDate(d, c.format).c_str(), c.expected);
    }
    EXPECT_STREQ(formatDate(date(2011, 3, 5), "D.M.YYYY").c_str(), "5.3.2011");
    // Without a format, the YYYY-MM-DD layout is used. Unpadded D and M give 5 and 3 where DD and
    // MM would give 05 and 03.
    EXPECT_STREQ(formatDate(date(2011, 3, 5)).c_str(), "2011-03-05");
    // Day -1 formats as an empty string whatever the format.
    EXPECT_STREQ(formatDate(-1, "YYYY").c_str(), "");
}

TEST(XDate, formatDateTimeAppliesDateThenTimeTokens) {
    const XDateTime dt{date(2011, 7, 25), makeTime(14, 5, 9)};
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"YYYYMMDDHHNNSS", "20110725140509"},
        {"MMM DD YYYY HH:NN:SS", "Jul 25 2011 14:05:09"},
        {"mm/dd/yyyy HH:NN:SS AA", "07/25/2011 02:05:09 PM"},
        {"dd-mmm-yyyy hh:nn:ss", "25-Jul-2011 14:05:09"},
        {"YYYY/MM/DD HH:NN:SS", "2011/07/25 14:05:09"},
    };
    // With AA in the format, HH switches to a 12-hour clock, so 14 becomes 02 followed by PM.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_STREQ(formatDateTime(dt, c.format).c_str(), c.expected);
    }
    // An hour glued to a following letter token is not padded.
    EXPECT_STREQ(formatDateTime({date(2011, 7, 25), makeTime(9, 5, 3)}, "YYYYMMDDHHNNSS").c_str(),
                 "2011072590503");
    // A default XDateTime formats as empty. A time of -1 with a valid date formats as midnight.
    EXPECT_STREQ(formatDateTime({}, "YYYY HH").c_str(), "");
    EXPECT_STREQ(formatDateTime({date(2011, 7, 25), -1}, "YYYY-MM-DD HH:NN").c_str(),
                 "2011-07-25 00:00");
}

TEST(XDate, parseDateAcceptedForms) {
    // With 2011 as the window year, two-digit 11 and 31 are read as 2011 and 2031, and 32 and 95
    // as 1932 and 1995.
    setTwoDigitYearWindow(2011);
    struct Case {
        const char* format;
        const char* text;
        int year, month, day;
    } cases[] = {
        {"YYYY-MM-DD", "2011-07-26", 2011, 7, 26},
        {"yyyy-mm-dd", "2011-07-26 14:05:09", 2011, 7, 26},
        {"YYYYMMDD", "20110726", 2011, 7, 26},
        {"MM/DD/YY", "07/26/11", 2011, 7, 26},
        {"MM/DD/YY", "07/26/95", 1995, 7, 26},
        {"MM/DD/YY", "07/26/31", 2031, 7, 26}, // the pivot itself
        {"MM/DD/YY", "07/26/32", 1932, 7, 26},
        {"mm/dd/yyyy", "7/4/2011", 2011, 7, 4},
        {"dd-mmm-yyyy", "25-Jul-2011", 2011, 7, 25},
        {"dd-mmm-yyyy", "25-JUL-2011", 2011, 7, 25},
        {"DD-MMM-YYYY", "25-July-2011", 2011, 7, 25},
        {"DD-MMM-YYYY", "25-Ju-2011", 2011, 6, 25},   // first month the prefix fits
        {"DD-MMM-YYYY", "25-Xyz-2011", 2011, 12, 25}, // no match is December
        {"DDMMMYYYY", "25Mar2012", 2012, 3, 25},
        {"MMM DD YYYY", "Feb 29 2000", 2000, 2, 29},
        {"YYYY-MM-DD", "1600-01-01", 1600, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " <- " + c.text);
        // d starts at -2 so that a parse which returns true without writing its output would fail
        // the check. The cases also show that text after the date is ignored, single-digit fields
        // and any case of month names are accepted, and month names match by prefix.
        int d = -2;
        EXPECT_TRUE(parseDate(c.format, c.text, d));
        EXPECT_EQ(d, date(c.year, c.month, c.day));
    }
}

TEST(XDate, parseDateRejectedForms) {
    setTwoDigitYearWindow(2011);
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"YYYY-MM-DD", ""},           {"YYYY-MM-DD", "2011-07"},    {"YYYY-MM-DD", "11-07-26"},
        {"YYYY-MM-DD", "2011-13-01"}, {"YYYY-MM-DD", "2011-02-29"}, {"YYYY-MM-DD", "2011-04-31"},
        {"YYYY-MM-DD", "2011-00-10"}, {"YYYY-MM-DD", "1599-12-31"}, {"YYYYMMDD", "2011072"},
        {"MM/DD/YYYY", "aa/bb/cccc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " <- " + c.text);
        // d starts at 5 so the test sees that every failed parse sets it to -1. Impossible days
        // such as 29 February 2011 or 31 April are refused, not carried into the next month.
        int d = 5;
        EXPECT_FALSE(parseDate(c.format, c.text, d));
        EXPECT_EQ(d, -1);
    }
}

TEST(XDate, formatAndParseRoundTripOverManyDays) {
    const char* formats[] = {"YYYY-MM-DD", "mm/dd/yyyy", "dd-mmm-yyyy", "YYYYMMDD", "MMMM DD YYYY"};
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        // Every 37th day up to 200000 covers about 550 years from 1600, for each format, in both
        // directions.
        for (int n = 0; n < 200000; n += 37) {
            int back = -1;
            ASSERT_TRUE(parseDate(format, formatDate(n, format).c_str(), back)) << n;
            ASSERT_EQ(back, n);
        }
    }
}

TEST(XDate, localeNamesAreEnglishUnderTheCLocale) {
    EXPECT_STREQ(monthName(1), "January");
    EXPECT_STREQ(monthName(12), "December");
    // Month 13 gives an empty name. Weekday names are indexed from Monday as 0.
    EXPECT_STREQ(monthName(13), "");
    EXPECT_STREQ(weekdayName(0), "Monday");
    EXPECT_STREQ(weekdayName(6), "Sunday");
}

TEST(XDate, nowCanBeFixed) {
    // The override fixes both today() and now(). An empty XDateTime restores the real clock, which
    // the checks after it can only test against plausible bounds.
    setNowOverride({date(2011, 7, 26), makeTime(8, 0, 0)});
    EXPECT_EQ(today(), date(2011, 7, 26));
    EXPECT_EQ(now().time, makeTime(8, 0, 0));
    setNowOverride({});
    const XDateTime clock = now();
    EXPECT_GT(clock.date, date(2020, 1, 1));
    EXPECT_GE(clock.time, 0);
    // The time of day is counted in milliseconds, from 0 up to but not including
    // MillisecondsPerDay.
    EXPECT_LT(clock.time, MillisecondsPerDay);
}
