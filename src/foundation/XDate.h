// XDate: day numbers, the date and date-time token formats, the local clock.
//
// A date is an int day number: 0 is 1 January 1600 (Gregorian), -1 means "no
// date". Text forms use runs of letters as tokens (either case): D, DD, DDD
// (weekday abbreviation), DDDD, M, MM, MMM (month abbreviation), MMMM, W..WWWW
// (weekday name), YYYY, YY and Y; other characters are copied. Month and
// weekday names come from the process locale (LC_TIME), converted to
// Windows-1252. Two-digit years are placed in the window of 80 years back and
// 20 forward from the current year. Times of day are in XTime.h.
#pragma once

#include "XString.h"
#include "XTime.h"

//! A date and a time of day; both -1 when unset.
struct XDateTime {
    int date = -1;
    int time = -1;
    bool isSet() const { return date >= 0 || time >= 0; }
};

//! Day number of day.month.year; -1 when the year is before 1600 or day or
//! month is 0. Day and month are not otherwise checked (day 32 of January
//! is 1 February).
int makeDate(int day, int year, int month);

//! year, month and day of a day number (all 0 for a negative day number).
void splitDate(int date, int& year, int& month, int& day);

//! 0 for Monday up to 6 for Sunday; -1 for a negative day number.
int weekday(int date);

//! Number of days of month in year (0 for a month outside 1-12).
int daysInMonth(int year, int month);

//! The local date, and the local date and time with milliseconds.
int today();
XDateTime now();

//! Makes today() and now() return fixed instead of the clock; an unset
//! value returns them to the clock. For tests.
void setNowOverride(XDateTime fixed);

//! Centres the two-digit-year window on currentYear instead of the year of
//! the clock at first use (for tests).
void setTwoDigitYearWindow(int currentYear);

//! Month name of month 1-12 and weekday name of index 0-6 (Monday first)
//! in Windows-1252, at most 19 bytes; "" out of range.
const char* monthName(int month);
const char* weekdayName(int index);

//! The date written with the date tokens of format; -1 gives "".
XString formatDate(int date, const char* format = "YYYY-MM-DD");

//! Date tokens first, then time tokens on the result. An unset date-time
//! gives ""; a date without a time shows the time tokens as midnight.
XString formatDateTime(const XDateTime& dateTime, const char* format);

//! Reads a date: the letter groups of format are paired in order with the
//! letter or digit groups of text. Returns false (date -1) unless year,
//! month and day were all read and form a real calendar date from 1600 on.
bool parseDate(const char* format, const char* text, int& date);
