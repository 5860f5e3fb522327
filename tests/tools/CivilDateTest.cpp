// Calendar arithmetic behind the sample school's calendar and text dates.
#include "CivilDate.h"

#include <gtest/gtest.h>

namespace {

// Each case is checked in both directions: DayNumber and FromDayNumber must round-trip. Day 0 is
// 1970-01-01, so 1969-12-31 is -1, and 2000-02-29 checks the century leap day. Weekday counts from
// Sunday as 0, so 1970-01-01, a Thursday, gives 4.
TEST(CivilDate, DayNumbersWeekdaysAndTextForms) {
    const struct {
        CivilDate date;
        long dayNumber;
        int weekday;
        const char* mdy;
        const char* unpadded;
    } cases[] = {
        {{1970, 1, 1}, 0, 4, "01/01/1970", "1/1/1970"},
        {{1969, 12, 31}, -1, 3, "12/31/1969", "12/31/1969"},
        {{2000, 2, 29}, 11016, 2, "02/29/2000", "2/29/2000"},
        {{2026, 9, 8}, 20704, 2, "09/08/2026", "9/8/2026"},
        {{1899, 12, 30}, -25569, 6, "12/30/1899", "12/30/1899"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mdy);
        EXPECT_EQ(c.date.DayNumber(), c.dayNumber);
        EXPECT_EQ(CivilDate::FromDayNumber(c.dayNumber), c.date);
        EXPECT_EQ(c.date.Weekday(), c.weekday);
        // Mdy pads month and day to two digits; MdyUnpadded drops the leading zeros, so 09/08/2026
        // becomes 9/8/2026.
        EXPECT_EQ(c.date.Mdy(), c.mdy);
        EXPECT_EQ(c.date.MdyUnpadded(), c.unpadded);
    }
    // Labor Day 2026 is the first Monday of September; Thanksgiving the
    // fourth Thursday of November.
    EXPECT_EQ(CivilDate::NthWeekday(2026, 9, 1, 1), (CivilDate{2026, 9, 7}));
    EXPECT_EQ(CivilDate::NthWeekday(2026, 11, 4, 4), (CivilDate{2026, 11, 26}));
}

// Only the exact yyyy-mm-dd form of a real date is accepted. A day the month lacks, month 13, zero
// parts, an unpadded month, trailing characters and the m/d/y form must all fail.
TEST(CivilDate, TryParseIsoAcceptsOnlyRealDates) {
    CivilDate date;
    EXPECT_TRUE(CivilDate::TryParseIso("2026-12-12", date));
    EXPECT_EQ(date, (CivilDate{2026, 12, 12}));
    for (const char* bad :
         {"2026-02-30", "2026-13-01", "0000-00-00", "2026-1-05", "2026-12-12x", "12/12/2026", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(CivilDate::TryParseIso(bad, date));
    }
}

} // namespace
