// XTime: times of day as milliseconds since midnight, their token formats and arithmetic.
//
// A time is an int from 0 to 86 399 999; -1 means "no time". Text forms use
// runs of letters as tokens (either case): HH hours, NN minutes, SS seconds,
// LLL milliseconds and AA for AM/PM; a format holding "AA" shows the hour on
// the 12-hour clock. Every other character is copied or skipped. The date
// tokens and the combined date-time live in XDate.h.
#pragma once

#include "XString.h"

constexpr int MillisecondsPerDay = 86400000;

//! hour, minute, second and millisecond as a time of day (not range-checked).
int makeTime(int hour, int minute, int second, int millisecond = 0);

//! The time written with the tokens of format; -1 gives "".
XString formatTime(int time, const char* format = "hh:NN:SS");

//! Reads a time by walking format and text together. Returns false (time
//! -1) when no hour was read, when the text reaches an AA token of the
//! format without giving AM or PM, or when a field is out of range.
bool parseTime(const char* format, const char* text, int& time);

//! Time part of an OLE date value (days since 30 December 1899 plus the day
//! fraction), rounded to the millisecond; 0.0 gives -1.
int dayFraction(double value);

//! a + b (b = -1 counts as 0), with a first brought below one day. Days
//! carried over are counted into days (set, not added to). A sum of exactly
//! one day is kept as 86 400 000.
int addTime(int a, int b, int& days);
int addTime(int a, int b);

//! The time from a forward to b: b - a, plus one borrowed day when b is not
//! larger than a; days receives the number of borrowed days.
int subtractTime(int a, int b, int& days);

//! (b - a) modulo one day.
int difference(int a, int b);

//! addTime(12:00, b).
int addHalfDay(int b);
