// XTime: formatting, parsing and arithmetic of times of day.
#include "XTime.h"

#include "XNumberText.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Token letters and AM/PM are ASCII, and no locale maps another byte to one.
int upper(char c) {
    // Only ASCII a-z are changed; any other byte comes back as its unsigned value, so it never
    // equals a token letter.
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : static_cast<unsigned char>(c);
}

// Any two adjacent A or a letters switch formatTime to the 12-hour clock, for example "hh:nn AA".
bool holdsAmPmToken(const char* format) {
    for (const char* p = format; p[0] && p[1]; ++p)
        if (upper(p[0]) == 'A' && upper(p[1]) == 'A')
            return true;
    return false;
}

} // namespace

// The result counts milliseconds from midnight with no range check: makeTime(14, 5, 9, 0) is
// 50709000.
int makeTime(int hour, int minute, int second, int millisecond) {
    return millisecond + second * 1000 + minute * 60000 + hour * 3600000;
}

// A negative time or null format gives "". The hour is not wrapped, so a time of a day or more
// prints an hour of 24 or more.
XString formatTime(int time, const char* format) {
    XString out;
    if (time < 0 || !format)
        return out;
    const int hour = time / 3600000;
    const int minute = time / 60000 % 60;
    const int second = time / 1000 % 60;
    const int millisecond = time % 1000;
    const bool twelveHour = holdsAmPmToken(format);
    out.reserve(static_cast<int>(std::strlen(format)) + 8);
    // The format is read in runs of one letter, ignoring case. HH, NN, SS, LLL and AA are tokens,
    // and any run of another length, such as "H" or "HHH", is copied literally.
    for (const char* p = format; *p;) {
        const int letter = upper(*p);
        int run = 1;
        while (p[run] && upper(p[run]) == letter)
            ++run;
        if (letter == 'H' && run == 2) {
            int shown = hour;
            if (twelveHour)
                shown = hour % 12 == 0 ? 12 : hour % 12;
            // An hour glued to a following letter is written without padding.
            const bool glued = std::isalpha(static_cast<unsigned char>(p[run]));
            appendNumber(out, shown, glued ? 1 : 2);
        } else if (letter == 'N' && run == 2) {
            appendNumber(out, minute, 2);
        } else if (letter == 'S' && run == 2) {
            appendNumber(out, second, 2);
        } else if (letter == 'L' && run == 3) {
            appendNumber(out, millisecond, 3);
        } else if (letter == 'A' && run == 2) {
            out.append(hour < 12 ? "AM" : "PM");
        } else {
            out.append(p, run);
        }
        p += run;
    }
    return out;
}

// Each token letter takes one digit only while the text has one, so format "HH:NN" reads "9:05" as
// 9:05. Other format characters skip one text byte without comparing it, and the walk stops when
// either string runs out.
bool parseTime(const char* format, const char* text, int& time) {
    time = -1;
    if (!format || !text)
        return false;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    bool hourRead = false;
    bool amPmReached = false;
    int amPmLetters = 0;
    bool afternoon = false;
    const char* f = format;
    const char* t = text;
    while (*f && *t) {
        const int letter = upper(*f);
        // Each A in the format takes one text byte that is A, M or P; the first one decides PM.
        // Fewer than two such letters make the parse fail.
        if (letter == 'A') {
            amPmReached = true;
            for (; upper(*f) == 'A'; ++f) {
                const int c = upper(*t);
                if (c == 'A' || c == 'M' || c == 'P') {
                    if (amPmLetters == 0)
                        afternoon = c == 'P';
                    ++amPmLetters;
                    ++t;
                }
            }
        } else if (letter == 'H' || letter == 'N' || letter == 'S' || letter == 'L') {
            int value = 0;
            int digits = 0;
            for (; upper(*f) == letter; ++f) {
                if (std::isdigit(static_cast<unsigned char>(*t))) {
                    value = value * 10 + (*t - '0');
                    ++digits;
                    ++t;
                }
            }
            if (letter == 'H') {
                // A missing hour fails the parse; minutes, seconds and milliseconds with no digits
                // count as 0.
                if (digits > 0) {
                    hour = value;
                    hourRead = true;
                }
            } else if (letter == 'N') {
                minute = value;
            } else if (letter == 'S') {
                second = value;
            } else {
                millisecond = value;
            }
        } else {
            ++f;
            ++t;
        }
    }
    const bool amPmGiven = amPmLetters >= 2;
    // 12 PM stays 12, 12 AM becomes 0 and 1 PM becomes 13; an hour above 12 with PM is left as
    // read.
    if (amPmGiven && hourRead) {
        if (afternoon && hour < 12)
            hour += 12;
        else if (!afternoon && hour == 12)
            hour = 0;
    }
    // If the text ends before the format's AA, amPmReached stays false and the time is taken as
    // 24-hour.
    if (!hourRead || (amPmReached && !amPmGiven))
        return false;
    // Out-of-range fields would silently roll into the next hour or day.
    if (hour > 23 || minute > 59 || second > 59 || millisecond > 999)
        return false;
    time = makeTime(hour, minute, second, millisecond);
    return true;
}

// Whole days are dropped, so 2.25 gives a quarter day of milliseconds. Exactly 0.0 means no value
// and gives -1, and a fraction that rounds up to a full day is held one millisecond short.
int dayFraction(double value) {
    if (value == 0.0)
        return -1;
    // OLE dates before 1899 are negative but their fraction still counts
    // forward from midnight; rounding keeps 14:05:09 from reading as 14:05:08.
    const double fraction = std::fabs(value - std::trunc(value));
    long long ms = std::llround(fraction * MillisecondsPerDay);
    if (ms >= MillisecondsPerDay)
        ms = MillisecondsPerDay - 1;
    return static_cast<int>(ms);
}

// Negative inputs count as 0, and whole days of a are counted into days first. The loop drops a
// day only when the sum is above one day, so a sum of exactly one day is returned as it is.
int addTime(int a, int b, int& days) {
    days = 0;
    if (a < 0)
        a = 0;
    while (a >= MillisecondsPerDay) {
        a -= MillisecondsPerDay;
        ++days;
    }
    if (b < 0)
        b = 0;
    long long sum = static_cast<long long>(a) + b;
    while (sum > MillisecondsPerDay) {
        sum -= MillisecondsPerDay;
        ++days;
    }
    return static_cast<int>(sum);
}

int addTime(int a, int b) {
    int days = 0;
    return addTime(a, b, days);
}

// This is the forward time from a to b on a clock. When b is not after a, the time crosses
// midnight and days is 1: from 22:00 to 02:00 gives four hours, and equal times give a full day.
int subtractTime(int a, int b, int& days) {
    days = 0;
    a = a < 0 ? 0 : a % MillisecondsPerDay;
    b = b < 0 ? 0 : b % MillisecondsPerDay;
    if (b > a)
        return b - a;
    days = 1;
    return b - a + MillisecondsPerDay;
}

// Unlike subtractTime, equal times give 0 and negative inputs are not clamped first.
int difference(int a, int b) {
    int result = (b - a) % MillisecondsPerDay;
    return result < 0 ? result + MillisecondsPerDay : result;
}

// 43200000 is makeTime(12, 0, 0, 0), and the day count is discarded.
int addHalfDay(int b) {
    return addTime(43200000, b);
}
