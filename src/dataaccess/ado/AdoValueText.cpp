// AdoValueText: numbers and dates read from the text the sources write.
#include "AdoValueText.h"

#include <cctype>

namespace {

// The Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12. TryParseDate checks the month before calling, and its || stops at the
    // failed check.
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Reads an unsigned number of 1 to maxDigits digits at text[at].
bool ReadNumber(std::string_view text, std::size_t& at, std::size_t maxDigits, int& value) {
    // At most maxDigits digits are read. With 4, "20240" gives 2024 and leaves at on the last '0'.
    // Returns true only when at least one digit was read.
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && at - start < maxDigits &&
           std::isdigit(static_cast<unsigned char>(text[at])))
        value = value * 10 + (text[at++] - '0');
    return at > start;
}

// Matches, without regard to case, either a three-letter abbreviation or the full name. "Sep" and
// "SEPTEMBER" give 9, but "Sept" gives 0, as does any name shorter than three letters.
int MonthByName(std::string_view name) {
    static const char* const names[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};
    if (name.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        const std::string_view full = names[m];
        if (name.size() > full.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) == full[i];
        if (same && (name.size() == 3 || name.size() == full.size()))
            return m + 1;
    }
    return 0;
}

// The largest 96-bit mantissa an AdoDecimal can hold.
constexpr unsigned __int128 kMaxMantissa = (static_cast<unsigned __int128>(1) << 96) - 1;

} // namespace

namespace AdoValueText {

// Accepts spaces around the number, an optional sign, and digits with at most one point. A second
// point stops the digits and then fails as trailing text.
bool ParseDecimal(std::string_view text, AdoDecimal& out) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    unsigned __int128 mantissa = 0;
    int scale = 0;
    bool afterPoint = false;
    bool anyDigit = false;
    bool dropping = false;
    for (; p < end; ++p) {
        if (*p == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (*p < '0' || *p > '9')
            break;
        anyDigit = true;
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (dropping)
            continue;
        // fits asks whether mantissa * 10 + digit stays within 96 bits and the scale is below 28.
        // Overflow in the integer part fails. A fraction digit that does not fit rounds half up
        // once and ends the digits taken: after 28 fraction digits, a following 7 adds one to the
        // mantissa, and every later digit is skipped.
        const bool fits = mantissa <= (kMaxMantissa - digit) / 10 && (!afterPoint || scale < 28);
        if (!fits) {
            if (!afterPoint)
                return false;
            // The bound check keeps the rounding from leaving 96 bits.
            if (digit >= 5 && mantissa < kMaxMantissa)
                ++mantissa;
            dropping = true;
            continue;
        }
        mantissa = mantissa * 10 + digit;
        if (afterPoint)
            ++scale;
    }
    while (p < end && *p == ' ')
        ++p;
    // At least one digit is required and nothing may follow the trailing spaces. "." and "1x"
    // fail, while ".5" and "5." parse.
    if (!anyDigit || p != end)
        return false;
    out = AdoDecimal{};
    out.scale = static_cast<std::uint8_t>(scale);
    // A zero keeps sign 0 even when written negative: "-0.00" gives sign 0 and scale 2.
    out.sign = negative && mantissa != 0 ? ADO_DECIMAL_NEG : 0;
    out.lo64 = static_cast<std::uint64_t>(mantissa);
    out.hi32 = static_cast<std::uint32_t>(mantissa >> 64);
    return true;
}

// Reads H:MM or HH:MM, with optional :SS and an optional fraction, and the whole text must be
// consumed. "7:05" is 07:05:00.
bool TryParseTime(std::string_view text, unsigned& hour, unsigned& minute, unsigned& second,
                  unsigned long& nanos) {
    std::size_t at = 0;
    int h = 0, m = 0, s = 0;
    if (!ReadNumber(text, at, 2, h) || at >= text.size() || text[at++] != ':' ||
        !ReadNumber(text, at, 2, m))
        return false;
    if (at < text.size() && text[at] == ':') {
        ++at;
        if (!ReadNumber(text, at, 2, s))
            return false;
    }
    nanos = 0;
    if (at < text.size() && text[at] == '.') {
        // Fractions of a second, up to nanoseconds, as ODBC drivers write them.
        const std::size_t start = ++at;
        // Each fraction digit weighs a tenth of the one before: ".25" gives 200000000 + 50000000 =
        // 250000000 ns. Reading stops after nine digits, so a tenth digit fails the end check.
        unsigned long scale = 1000000000;
        for (; at < text.size() && at - start < 9 &&
               std::isdigit(static_cast<unsigned char>(text[at]));
             ++at) {
            scale /= 10;
            nanos += static_cast<unsigned long>(text[at] - '0') * scale;
        }
        if (at == start)
            return false;
    }
    // Seconds stop at 59, so a leap second of 60 fails.
    if (at != text.size() || h > 23 || m > 59 || s > 59)
        return false;
    hour = static_cast<unsigned>(h);
    minute = static_cast<unsigned>(m);
    second = static_cast<unsigned>(s);
    return true;
}

bool IsZeroDate(std::string_view text) {
    // YYYY-MM-DD with a month or day of 00.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return false;
    // Only the first ten characters are tested, so "2009-00-00 12:00:00" counts as a zero date
    // too. "0000-01-01" does not count, since its month and day are both non-zero.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return (text[5] == '0' && text[6] == '0') || (text[8] == '0' && text[9] == '0');
}

bool TryParseDate(std::string_view text, bool withTime, double& oleDate) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0;
    int first = 0;
    if (!ReadNumber(text, at, 4, first) || at >= text.size())
        return false;
    const char separator = text[at];
    // A '-' after exactly four digits means YYYY-MM-DD. After fewer digits it means a day and a
    // month name, as in "5-Mar-2024".
    if (separator == '-' && at == 4) {
        // YYYY-MM-DD
        year = first;
        ++at;
        if (!ReadNumber(text, at, 2, month) || at >= text.size() || text[at++] != '-' ||
            !ReadNumber(text, at, 2, day))
            return false;
    } else if (separator == '-') {
        // DD-MMM-YYYY
        day = first;
        const std::size_t nameStart = ++at;
        while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])))
            ++at;
        month = MonthByName(text.substr(nameStart, at - nameStart));
        if (month == 0 || at >= text.size() || text[at++] != '-' || !ReadNumber(text, at, 4, year))
            return false;
    } else if (separator == '/') {
        // M/D/YYYY
        month = first;
        ++at;
        if (!ReadNumber(text, at, 2, day) || at >= text.size() || text[at++] != '/' ||
            !ReadNumber(text, at, 4, year))
            return false;
    } else {
        return false;
    }
    // Years below 100 are refused, so two-digit years never parse. The day is checked against the
    // month's length: "2023-02-29" fails and "2024-02-29" passes.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    double fraction = 0;
    if (at < text.size()) {
        // Text after the date is accepted only when withTime is true and the text starts with a
        // space. Any number of spaces may come before the time.
        if (!withTime || text[at] != ' ')
            return false;
        while (at < text.size() && text[at] == ' ')
            ++at;
        unsigned hour = 0, minute = 0, second = 0;
        unsigned long nanos = 0;
        if (!TryParseTime(text.substr(at), hour, minute, second, nanos))
            return false;
        // The time becomes a fraction of a day: 18:00 gives 64800 / 86400 = 0.75.
        fraction = (hour * 3600.0 + minute * 60.0 + second + nanos / 1e9) / 86400.0;
    }
    oleDate = AdoVariant::OleDate(year, static_cast<unsigned>(month), static_cast<unsigned>(day),
                                  fraction);
    return true;
}

} // namespace AdoValueText
