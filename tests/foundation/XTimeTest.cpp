// Tests of time-of-day formatting, parsing and arithmetic.
#include "XTime.h"

#include <gtest/gtest.h>

#include <string>

// Checks formatTime, parseTime and the day arithmetic on times held as milliseconds since
// midnight, as makeTime builds them. Format tokens are letter runs in either case: HH, NN, SS, the
// three-letter LLL, and AA for AM/PM, which also switches the hours to a 12-hour clock; any other
// run stays literal. Parsing accepts the same formats, and a round trip through both must give the
// time back.
TEST(XTime, formatTimeTokens) {
    struct Case {
        int time;
        const char* format;
        const char* expected;
    } cases[] = {
        {makeTime(13, 5, 9), "HH:NN:SS AA", "01:05:09 PM"},
        {makeTime(0, 30, 0), "HH:NN:SS AA", "12:30:00 AM"},
        {makeTime(12, 0, 0), "HH:NN AA", "12:00 PM"},
        {makeTime(11, 59, 59), "hh:nn:ss aa", "11:59:59 AM"},
        {45296789, "HH:NN:SS.LLL", "12:34:56.789"},
        {makeTime(9, 5, 3), "HHNNSS", "90503"}, // glued to a letter: no padding
        {makeTime(9, 5, 3), "HH.NN", "09.05"},
        {makeTime(9, 5, 3), "H:N:S:L:HHH", "H:N:S:L:HHH"},
        {makeTime(23, 0, 7), "HH:NN:SS", "23:00:07"},
        {0, "", ""},
    };
    // 45296789 ms is 12 h (43200000) + 34 min (2040000) + 56 s (56000) + 789 ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_STREQ(formatTime(c.time, c.format).c_str(), c.expected);
    }
    // With no format given, the text is HH:NN:SS.
    EXPECT_STREQ(formatTime(makeTime(7, 8, 9)).c_str(), "07:08:09");
    // A negative time gives empty text.
    EXPECT_STREQ(formatTime(-1, "HH").c_str(), "");
}

TEST(XTime, parseTimeAcceptedForms) {
    struct Case {
        const char* format;
        const char* text;
        int expected;
    } cases[] = {
        {"HH:NN AA", "12:15 AM", 900000},
        {"HH:NN AA", "09:15", makeTime(9, 15, 0)}, // text ends before the AA run
        {"HH:NN AA", "01:15 pm", makeTime(13, 15, 0)},
        {"HH:NN AA", "12:15 PM", makeTime(12, 15, 0)},
        {"HH:NN:SS.LLL", "12:34:56.789", 45296789},
        {"HH:NN:SS", "7:08", makeTime(7, 8, 0)}, // missing seconds count as 0
        {"HH", "23", makeTime(23, 0, 0)},
        {"HHNNSS", "140509", makeTime(14, 5, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " <- " + c.text);
        int time = -2;
        // 900000 ms is 15 minutes, so "12:15 AM" reads as 00:15.
        EXPECT_TRUE(parseTime(c.format, c.text, time));
        EXPECT_EQ(time, c.expected);
    }
}

TEST(XTime, parseTimeRejectedForms) {
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"HH:NN AA", "09:15 XY"}, // the AA run is reached but reads no AM/PM
        {"HH:NN AA", "09:15 A"},  // one letter is not enough
        {"HH:NN", ":15"},         {"HH:NN", ""},      {"HH:NN", "24:00"},
        {"HH:NN", "12:60"},       {"NN:SS", "10:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " <- " + c.text);
        int time = 5;
        EXPECT_FALSE(parseTime(c.format, c.text, time));
        // A refused text also sets the time to -1, overwriting the 5 it held before.
        EXPECT_EQ(time, -1);
    }
}

TEST(XTime, formatAndParseRoundTrip) {
    const char* formats[] = {"HH:NN:SS.LLL", "HH:NN:SS AA"};
    // Steps of 999983 ms give each sample uneven seconds and milliseconds.
    for (int t = 0; t < MillisecondsPerDay; t += 999983) {
        for (const char* format : formats) {
            SCOPED_TRACE(format);
            const int expected =
                std::string(format).find("LLL") != std::string::npos ? t : t - t % 1000;
            int back = -1;
            ASSERT_TRUE(parseTime(format, formatTime(t, format).c_str(), back)) << t;
            ASSERT_EQ(back, expected);
        }
    }
}

TEST(XTime, arithmeticCarriesDays) {
    const int day = MillisecondsPerDay;
    int days = -1;
    EXPECT_EQ(addTime(makeTime(20, 0, 0), makeTime(6, 0, 0), days), makeTime(2, 0, 0));
    EXPECT_EQ(days, 1);
    // A time past the end of the day still wraps: day + 5 plus 10 gives 15 with one day carried.
    EXPECT_EQ(addTime(day + 5, 10, days), 15);
    EXPECT_EQ(days, 1);
    // A sum of exactly one day stays MillisecondsPerDay, with no day carried.
    EXPECT_EQ(addTime(makeTime(12, 0, 0), makeTime(12, 0, 0), days), day); // kept as is
    EXPECT_EQ(days, 0);
    // A negative amount leaves the time unchanged.
    EXPECT_EQ(addTime(1000, -1, days), 1000);
    EXPECT_EQ(addHalfDay(makeTime(1, 0, 0)), makeTime(13, 0, 0));

    // subtractTime measures forward from the first time to the second; from 22:00 to 02:00 it
    // wraps past midnight and gives 4 hours with one day counted.
    EXPECT_EQ(subtractTime(makeTime(8, 0, 0), makeTime(10, 0, 0), days), makeTime(2, 0, 0));
    EXPECT_EQ(days, 0);
    EXPECT_EQ(subtractTime(makeTime(22, 0, 0), makeTime(2, 0, 0), days), makeTime(4, 0, 0));
    EXPECT_EQ(days, 1);
    // Equal times count as a full day here, unlike difference, which gives 0.
    EXPECT_EQ(subtractTime(5000, 5000, days), day);
    EXPECT_EQ(days, 1);

    EXPECT_EQ(difference(makeTime(22, 0, 0), makeTime(2, 0, 0)), makeTime(4, 0, 0));
    EXPECT_EQ(difference(makeTime(2, 0, 0), makeTime(22, 0, 0)), makeTime(20, 0, 0));
    EXPECT_EQ(difference(1000, 1000), 0);
}

TEST(XTime, dayFractionOfOleDates) {
    // An OLE date of 0.0 yields -1.
    EXPECT_EQ(dayFraction(0.0), -1);
    EXPECT_EQ(dayFraction(40750.5), makeTime(12, 0, 0));
    EXPECT_EQ(dayFraction(40750.0), 0);
    // 14:05:09 is not exact in binary; it must not read as 14:05:08.999.
    const double oleDate = 40750.0 + makeTime(14, 5, 9) / double(MillisecondsPerDay);
    EXPECT_EQ(dayFraction(oleDate), makeTime(14, 5, 9));
    // Before 30 December 1899 the fraction still counts from midnight.
    EXPECT_EQ(dayFraction(-1.25), makeTime(6, 0, 0));
}
