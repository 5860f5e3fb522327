// Calendar dates for the sample school: day arithmetic and the text forms
// that Quorvex stores.
//
// A CivilDate is a proleptic Gregorian date. Day numbers count from
// 1 January 1970 so that the sample's dates can be shifted and compared
// cheaply; nothing outside this tool sees them.
#pragma once

#include <string>

struct CivilDate {
    int year = 1970;
    int month = 1;
    int day = 1;

    //! Days since 1 January 1970 (negative before it).
    long DayNumber() const;
    //! The date of a day number made by DayNumber.
    static CivilDate FromDayNumber(long days);
    //! 0 = Sunday ... 6 = Saturday.
    int Weekday() const;
    CivilDate AddDays(long days) const { return FromDayNumber(DayNumber() + days); }

    //! "mm/dd/yyyy", the form Quorvex keeps its text dates in.
    std::string Mdy() const;
    //! "m/d/yyyy" without leading zeros, as some older rows hold them.
    std::string MdyUnpadded() const;
    //! "yyyy-mm-dd", the form of birth dates and SQL date literals.
    std::string Iso() const;

    //! Reads "yyyy-mm-dd"; false when the text is not such a date.
    static bool TryParseIso(const std::string& text, CivilDate& date);
    //! The n-th (1-based) weekday (0 = Sunday) of a month.
    static CivilDate NthWeekday(int year, int month, int weekday, int n);

    auto operator<=>(const CivilDate& other) const = default;
};
