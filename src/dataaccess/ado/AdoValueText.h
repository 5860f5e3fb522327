// AdoValueText: numbers and dates read from the text the sources write.
//
// Shared by both providers: the ODBC provider reads decimals and dates as the
// driver's text, the Access provider reads Jet NUMERIC values as text and
// its SQL reads date literals and DateValue arguments. One parser per kind of
// value keeps their limits and their forms the same everywhere.
#pragma once

#include "AdoVariant.h"

#include <string_view>

namespace AdoValueText {

//! The text of a DECIMAL/NUMERIC value ("-12.3400", blanks around allowed, a
//! leading sign) as an AdoDecimal. Digits after the point that do not fit the
//! 96-bit mantissa (or a scale of 28) are rounded away. Returns false when the
//! integer part does not fit or the text is not a number.
bool ParseDecimal(std::string_view text, AdoDecimal& out);

//! A time of day "H:MM", "H:MM:SS" or "H:MM:SS.fraction" (up to nine digits);
//! false for any other form or an hour, minute or second out of range.
bool TryParseTime(std::string_view text, unsigned& hour, unsigned& minute, unsigned& second,
                  unsigned long& nanos);

//! The OLE date of a date in one of the forms the sources write:
//! "YYYY-MM-DD" (ODBC drivers), "DD-MMM-YYYY" (month by English name or
//! abbreviation) and "M/D/YYYY" (Access literals and DateValue), with
//! withTime an optional time (TryParseTime) after blanks. Returns false when
//! text is none of these or not a calendar date of the years 100 to 9999.
bool TryParseDate(std::string_view text, bool withTime, double& oleDate);

//! True for a "zero" date in the form "YYYY-MM-DD...": a month or day of 00,
//! such as 0000-00-00 or 2009-00-00, which MySQL keeps and which means no date.
bool IsZeroDate(std::string_view text);

} // namespace AdoValueText
