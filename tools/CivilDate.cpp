// Calendar dates for the sample school.
#include "CivilDate.h"

#include <cstdio>

// Shifts the year so that it begins in March and the leap day falls at its end, then counts whole
// 400-year eras, the years within the era and the days within the year. Trace for 1 January 1970:
// y = 1969, era 4, yoe 369, mp 10, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
long CivilDate::DayNumber() const {
    // Days from civil, after H. Hinnant's public-domain algorithm.
    const int y = month <= 2 ? year - 1 : year;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(month > 2 ? month - 3 : month + 9);
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// Runs DayNumber backwards. It recovers the era and the day within the era, then the March-based
// year and month, and finally moves January and February into the following civil year. Negative
// day numbers choose their era by rounding down, so dates before 1970 also come out right.
CivilDate CivilDate::FromDayNumber(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yoe + era * 400) + (date.month <= 2 ? 1 : 0);
    return date;
}

int CivilDate::Weekday() const {
    // In C++ the % operator keeps the sign of a negative left operand, so 7 is added before the
    // final modulo. Day 0 gives 4 (Thursday), and day -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
    const long days = DayNumber();
    // 1 January 1970 was a Thursday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

std::string CivilDate::Mdy() const {
    char text[40];
    // The 40-byte buffer holds three ints of any value. For example, 5 January 2024 becomes
    // "01/05/2024".
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
    return text;
}

std::string CivilDate::MdyUnpadded() const {
    char text[40];
    std::snprintf(text, sizeof text, "%d/%d/%04d", month, day, year);
    return text;
}

std::string CivilDate::Iso() const {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

bool CivilDate::TryParseIso(const std::string& text, CivilDate& date) {
    int y = 0;
    int m = 0;
    int d = 0;
    char rest = 0;
    // Any character after the day is read by %c, which makes sscanf return 4 instead of 3, so the
    // text is rejected.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &rest) != 3)
        return false;
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    const CivilDate candidate{y, m, d};
    // Reject 31 April and the like: the day must survive a round trip.
    if (FromDayNumber(candidate.DayNumber()) != candidate)
        return false;
    date = candidate;
    return true;
}

CivilDate CivilDate::NthWeekday(int year, int month, int weekday, int n) {
    CivilDate first{year, month, 1};
    // offset is the number of days from the 1st to the first wanted weekday. With the 1st on a
    // Wednesday (3) and weekday 1, (1 - 3 + 7) % 7 = 5, so the first Monday is the 6th and n = 2
    // gives the 13th. A large n can run into the next month, and callers check the month.
    const int offset = (weekday - first.Weekday() + 7) % 7;
    return first.AddDays(offset + 7L * (n - 1));
}
