// OLE date arithmetic of the Jet writer.
#include "JetValue.h"

long OleDayNumber(int year, int month, int day) {
    // Days since 1 March of year 0 in 400-year eras, then shifted to
    // 30 December 1899.
    const long y = year - (month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yearOfEra = y - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long daysFrom1970 = era * 146097 + dayOfEra - 719468;
    return daysFrom1970 + 25569;
}

double OleDate(int year, int month, int day, int secondOfDay) {
    const long days = OleDayNumber(year, month, day);
    const double fraction = secondOfDay / 86400.0;
    return days < 0 ? days - fraction : days + fraction;
}
