// ODBCValue: what the record readers make of a field value.
//
// The translators turn the tagged value of a field (AdoVariant) into text,
// integers, floating values, flags, day numbers and times; the status and
// error texts describe why a value or a call failed. Everything here is pure;
// ODBCDataAccess fetches the values and does the logging.
//
// The ODBC prefix marks a data-access class, as X marks the foundation and
// SIS the framework: the class serves the MS Access provider as well as ODBC.
#pragma once

#include "AdoComError.h"
#include "AdoError.h"
#include "AdoVariant.h"
#include "XDate.h"
#include "XString.h"

#include <vector>

class ODBCValue {
public:
    //! The text of a value: integers in decimal (unsigned ones as unsigned);
    //! R4/R8 with at most 4 decimals and no trailing zeros ("12.5", "3");
    //! DECIMAL likewise, exact; dates as "YYYY/MM/DD HH:NN:SS"; text converted
    //! to Windows-1252; booleans "True"/"False"; anything else (NULL, EMPTY,
    //! I1, CY, byte arrays) "". Under Oracle (ODBC) a negative DECIMAL with
    //! scale 0 is read as an int instead and *guessedInt is set.
    static XString TranslateText(const AdoVariant& value, int databaseType,
                                 bool* guessedInt = nullptr);
    //! An int: I1/I2 signed, I4/UI4/I8/UI8/INT their low 32 bits, UI1/UI2
    //! unsigned, R4/R8/DECIMAL truncated toward zero (clamped to the int range),
    //! text read as a number when it is one (else 0), booleans 1/0, others 0.
    static int TranslateInt(const AdoVariant& value, int databaseType, bool* guessedInt = nullptr);
    //! As TranslateInt, as an unsigned 32-bit value (I8 and floating values through 64 bits).
    static unsigned TranslateUInt(const AdoVariant& value, int databaseType,
                                  bool* guessedInt = nullptr);
    //! The value as a floating number (text when it is a number; others 0).
    static double TranslateDouble(const AdoVariant& value);
    static float TranslateFloat(const AdoVariant& value) {
        return static_cast<float>(TranslateDouble(value));
    }
    //! Numbers: not zero. Text: neither "" nor "0". DECIMAL/I8/UI8: any of the
    //! low 64 mantissa bits set. Others false.
    static bool TranslateBool(const AdoVariant& value);

    //! Day number (0 = 1 January 1600) of an OLE date; 0.0 gives -1.
    static int OleDateToDay(double oleDate);
    //! Milliseconds since midnight of an OLE date; 0.0 gives -1.
    static int OleDateToTime(double oleDate);
    static XDateTime OleDateToDateTime(double oleDate);

    //! Name and description of a field status ("adFieldOK - OK." ...);
    //! "Undefined field status." for an unknown value.
    static XString FieldStatusText(int status);

    //! The text every failure of the database layer is reported with: one line
    //! "Error number: <hex>\t<description>\r\n" per entry of errors (when
    //! given), then "COM Error Code = <hresult>, Code Meaning = <message>\r\n
    //! Source = <source>, Description = <description>".
    static XString ComErrorText(const std::vector<AdoError>* errors, const AdoComError& error);
    //! The last line of ComErrorText alone.
    static XString ComErrorLine(const AdoComError& error);
};
