// XDate: day numbers, date token formats, locale names and the local clock.
#include "XDate.h"

#include "XCodePage.h"
#include "XNumberText.h"

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <string>
#include <string_view>

namespace {

constexpr int NameSlot = 20; // 19 bytes of text and the terminator

struct LocaleNames {
    char months[12][NameSlot] = {};
    char weekdays[7][NameSlot] = {};
};

void storeName(char (&slot)[NameSlot], const char* localeText, bool utf8) {
    std::string text = utf8 ? XCodePage::utf8ToAnsi(localeText, int(std::strlen(localeText)))
                            : std::string(localeText);
    std::snprintf(slot, NameSlot, "%s", text.c_str());
}

// Filled once from LC_TIME of the environment, as the program starts to use
// dates; the C locale (English) when the environment names no usable one.
const LocaleNames& localeNames() {
    static const LocaleNames names = [] {
        LocaleNames result;
        locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", nullptr);
        if (!locale)
            locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", nullptr);
        const char* codeset = nl_langinfo_l(CODESET, locale);
        const bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0);
        for (int m = 0; m < 12; ++m)
            storeName(result.months[m], nl_langinfo_l(MON_1 + m, locale), utf8);
        // The locale counts weekdays from Sunday; the table starts on Monday.
        for (int d = 0; d < 7; ++d)
            storeName(result.weekdays[d], nl_langinfo_l(DAY_1 + (d + 1) % 7, locale), utf8);
        freelocale(locale);
        return result;
    }();
    return names;
}

std::mutex clockMutex;
XDateTime nowOverride;

struct YearWindow {
    int pivot;
    int lowCentury;
    int highCentury;
};

std::atomic<int> windowYear{0};

YearWindow yearWindow() {
    int year = windowYear.load();
    if (year == 0) {
        int y, m, d;
        splitDate(today(), y, m, d);
        year = y;
        windowYear.store(year);
    }
    YearWindow w;
    w.pivot = (year - 80) % 100;
    w.lowCentury = (year - 80) - w.pivot;
    w.highCentury = w.lowCentury + 100;
    return w;
}

// Token letters are ASCII, and no locale maps another byte to one of them.
int upper(char c) {
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : static_cast<unsigned char>(c);
}

// Month names are compared in the case rules of the locale.
int upperInLocale(char c) {
    return std::toupper(static_cast<unsigned char>(c));
}

void appendPrefix(XString& out, const char* name, int bytes) {
    int n = static_cast<int>(std::strlen(name));
    out.append(name, n < bytes ? n : bytes);
}

// One token of a format or of a text: [start, start + length).
struct Token {
    const char* start = nullptr;
    size_t length = 0;
};

// The next format token at or after p, advancing p past it: a run of letters
// (a run of three or more M is a token of its own), or a run of digits. False
// at the end of the format.
bool nextFormatToken(const char*& p, Token& token) {
    auto isM = [](const char* at) { return upper(*at) == 'M'; };
    auto startsMonthName = [&](const char* at) { return isM(at) && isM(at + 1) && isM(at + 2); };
    while (*p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const char* start = p;
        if (std::isdigit(c)) {
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        } else if (std::isalpha(c)) {
            if (startsMonthName(p)) {
                while (isM(p))
                    ++p;
            } else {
                ++p;
                while (std::isalpha(static_cast<unsigned char>(*p)) && !startsMonthName(p))
                    ++p;
            }
        } else {
            ++p;
            continue;
        }
        token = {start, size_t(p - start)};
        return true;
    }
    return false;
}

// The next text token at or after p, advancing p past it: a run of letters
// (any byte above 127 counts as a letter, so accented month names stay whole)
// or a run of digits. False at the end of the text.
bool nextTextToken(const char*& p, Token& token) {
    auto isLetter = [](char ch) {
        const unsigned char c = static_cast<unsigned char>(ch);
        return std::isalpha(c) || c >= 0x80;
    };
    while (*p) {
        const char* start = p;
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        } else if (isLetter(*p)) {
            while (isLetter(*p))
                ++p;
        } else {
            ++p;
            continue;
        }
        token = {start, size_t(p - start)};
        return true;
    }
    return false;
}

// The digits of text at [offset, offset + width) as a number, -1 unless they
// are all there and all digits. A field that is the whole format token also
// accepts fewer digits ("7/4/2011" against "MM/DD/YYYY").
int digitsAt(std::string_view text, size_t offset, size_t width, bool wholeToken) {
    if (wholeToken && offset == 0 && !text.empty() && text.size() < width)
        width = text.size();
    if (text.size() < offset + width)
        return -1;
    int value = 0;
    for (size_t i = offset; i < offset + width; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int monthFromName(std::string_view text) {
    if (text.empty())
        return -1;
    const LocaleNames& names = localeNames();
    for (int m = 0; m < 11; ++m) {
        const char* name = names.months[m];
        size_t i = 0;
        while (i < text.size() && name[i] && upperInLocale(name[i]) == upperInLocale(text[i]))
            ++i;
        if (i == text.size())
            return m + 1;
    }
    return 12;
}

} // namespace

int makeDate(int day, int year, int month) {
    if (year < 1600 || month == 0 || day == 0)
        return -1;
    if (year == 1600 && month == 1)
        return day - 1;
    if (year == 1600 && month == 2)
        return day + 30;
    int y = year - 1600;
    int m = month;
    if (month <= 2) {
        --y;
        m += 12;
    }
    return day + (y / 100) * 146097 / 4 + (153 * m - 457) / 5 + (y % 100) * 1461 / 4 + 59;
}

void splitDate(int date, int& year, int& month, int& day) {
    if (date < 0) {
        year = month = day = 0;
        return;
    }
    if (date <= 59) {
        year = 1600;
        month = date <= 30 ? 1 : 2;
        day = date <= 30 ? date + 1 : date - 30;
        return;
    }
    // Days counted from 1 March 1600, which starts a 400-year cycle of the
    // March-based calendar (leap day last in the year).
    const int z = date - 60;
    const int era = z / 146097;
    const int dayOfEra = z - era * 146097;
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = 1600 + era * 400 + yearOfEra + (month <= 2 ? 1 : 0);
}

int weekday(int date) {
    return date < 0 ? -1 : (date + 5) % 7;
}

int daysInMonth(int year, int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)))
        return 29;
    return lengths[month - 1];
}

XDateTime now() {
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        if (nowOverride.isSet())
            return nowOverride;
    }
    timespec clock{};
    clock_gettime(CLOCK_REALTIME, &clock);
    tm local{};
    localtime_r(&clock.tv_sec, &local);
    XDateTime result;
    result.date = makeDate(local.tm_mday, local.tm_year + 1900, local.tm_mon + 1);
    result.time = makeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                           static_cast<int>(clock.tv_nsec / 1000000));
    return result;
}

int today() {
    return now().date;
}

void setNowOverride(XDateTime fixed) {
    std::lock_guard<std::mutex> lock(clockMutex);
    nowOverride = fixed;
}

void setTwoDigitYearWindow(int currentYear) {
    windowYear.store(currentYear);
}

const char* monthName(int month) {
    return month >= 1 && month <= 12 ? localeNames().months[month - 1] : "";
}

const char* weekdayName(int index) {
    return index >= 0 && index <= 6 ? localeNames().weekdays[index] : "";
}

XString formatDate(int date, const char* format) {
    XString out;
    if (date < 0 || !format)
        return out;
    int year, month, day;
    splitDate(date, year, month, day);
    const char* dayName = weekdayName(weekday(date));
    out.reserve(static_cast<int>(std::strlen(format)) + 16);
    for (const char* p = format; *p;) {
        const int letter = upper(*p);
        int run = 1;
        while (p[run] && upper(p[run]) == letter)
            ++run;
        switch (letter) {
        case 'D':
            if (run <= 2)
                appendNumber(out, day, run);
            else
                appendPrefix(out, dayName, run == 3 ? 3 : NameSlot);
            break;
        case 'M':
            if (run <= 2)
                appendNumber(out, month, run);
            else
                appendPrefix(out, monthName(month), run == 3 ? 3 : NameSlot);
            break;
        case 'W':
            appendPrefix(out, dayName, run <= 3 ? run : NameSlot);
            break;
        case 'Y':
            if (run == 4)
                appendNumber(out, year, 1);
            else if (run == 2)
                appendNumber(out, year % 100, 2);
            else if (run == 1)
                appendNumber(out, year % 10, 1);
            else
                out.append(p, run);
            break;
        default:
            out.append(p, run);
        }
        p += run;
    }
    return out;
}

XString formatDateTime(const XDateTime& dateTime, const char* format) {
    if (dateTime.date < 0)
        return XString();
    XString dated = formatDate(dateTime.date, format);
    return formatTime(dateTime.time < 0 ? 0 : dateTime.time, dated.c_str());
}

bool parseDate(const char* format, const char* text, int& date) {
    date = -1;
    if (!format || !text)
        return false;
    int year = -1, month = -1, day = -1;
    const char* formatAt = format;
    const char* textAt = text;
    Token formatPart, textPart;
    std::string field;
    while (nextFormatToken(formatAt, formatPart) && nextTextToken(textAt, textPart)) {
        field.assign(formatPart.start, formatPart.length);
        for (char& c : field)
            c = static_cast<char>(upper(c));
        const std::string_view value(textPart.start, textPart.length);
        size_t at;
        if ((at = field.find("YYYY")) != std::string::npos) {
            int v = digitsAt(value, at, 4, false);
            if (v >= 0)
                year = v;
        } else if ((at = field.find("YY")) != std::string::npos) {
            int v = digitsAt(value, at, 2, field == "YY");
            if (v >= 0) {
                const YearWindow w = yearWindow();
                year = v > w.pivot ? w.lowCentury + v : w.highCentury + v;
            }
        }
        if ((at = field.find("MMM")) != std::string::npos) {
            if (at < value.size())
                month = monthFromName(value.substr(at, 3));
        } else if ((at = field.find("MM")) != std::string::npos) {
            int v = digitsAt(value, at, 2, field == "MM");
            if (v >= 0)
                month = v;
        }
        if ((at = field.find("DD")) != std::string::npos) {
            int v = digitsAt(value, at, 2, field == "DD");
            if (v >= 0)
                day = v;
        }
    }
    // A day or month out of range would roll silently into a later month.
    if (year < 1600 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    date = makeDate(day, year, month);
    return date >= 0;
}
