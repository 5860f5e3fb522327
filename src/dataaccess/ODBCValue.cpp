// ODBCValue: value translators, field status texts and error texts.
#include "ODBCValue.h"

#include "ODBCDatabaseType.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// OleDateToDay adds this to the whole days of an OLE date, so OLE 2.5 gives day 109573.
constexpr int kOleEpochDay = 109571; // day number of 30 December 1899

// The 96-bit mantissa of a DECIMAL.
unsigned __int128 Mantissa(const AdoDecimal& d) {
    // hi32 supplies bits 64 to 95 and lo64 bits 0 to 63, so the 96-bit value fits the 128-bit type
    // without loss.
    return (static_cast<unsigned __int128>(d.hi32) << 64) | d.lo64;
}

double DecimalToDouble(const AdoDecimal& d) {
    // The whole mantissa is converted first and then divided by ten once per scale step, so
    // mantissa 12345 with scale 2 gives 123.45. The sign flag is applied last because the mantissa
    // is unsigned.
    double value = static_cast<double>(Mantissa(d));
    for (int i = 0; i < d.scale; ++i)
        value /= 10.0;
    return d.sign & ADO_DECIMAL_NEG ? -value : value;
}

// Cuts the number text [text, end) to at most its 4 decimals: trailing zeros,
// then a trailing point go, and "-0" becomes "0".
XString TrimDecimals(const char* text, const char* end) {
    // Zeros are cut only when a point is present, so "1200" stays as it is while "12.3400" becomes
    // "12.34" and "5.0000" becomes "5".
    if (std::memchr(text, '.', size_t(end - text))) {
        while (end > text && end[-1] == '0')
            --end;
        if (end > text && end[-1] == '.')
            --end;
    }
    const int length = static_cast<int>(end - text);
    // A negative value that rounds to zero, such as "-0.0000", arrives here as "-0" after
    // trimming.
    if (length == 2 && text[0] == '-' && text[1] == '0')
        return XString("0");
    return XString(text, length);
}

XString FloatText(double value) {
    // NaN and infinities give empty text instead of a number.
    if (!std::isfinite(value))
        return XString();
    // "%.4f": a finite double needs at most 309 digits before the point.
    char text[330];
    // Fixed format with precision 4 rounds to four decimals and does not depend on the locale, so
    // the point is always '.'. For example 2.5 becomes "2.5000" and then "2.5".
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    return TrimDecimals(text, written.ptr);
}

// The exact text of a DECIMAL rounded (half away from zero) to 4 decimals.
XString DecimalText(const AdoDecimal& d) {
    unsigned __int128 m = Mantissa(d);
    int scale = d.scale;
    // Digits beyond four decimals are dropped one at a time, and only the fifth decimal decides
    // the rounding, so earlier digits are never carried. Mantissa 123456 with scale 5 (1.23456)
    // gives 12346 with scale 4 (1.2346), while 1.234549 gives 1.2345.
    while (scale > 4) {
        const bool roundUp = m % 10 >= 5;
        m /= 10;
        if (scale == 5 && roundUp)
            ++m;
        --scale;
    }
    char digits[48];
    int n = 0;
    // Digits come least significant first, and the loop runs until there are at least scale+1 of
    // them, so a value below one keeps its leading zero. Mantissa 5 with scale 2 gives the digits
    // 5, 0, 0, written as "0.05".
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0 || n <= scale);
    char text[56];
    char* end = text;
    // The sign is written even when the rounded mantissa is 0. Negative 0.00003 thus becomes
    // "-0.0000", which TrimDecimals turns into "0".
    if ((d.sign & ADO_DECIMAL_NEG) != 0)
        *end++ = '-';
    for (int i = n - 1; i >= 0; --i) {
        *end++ = digits[i];
        if (i == scale && scale > 0)
            *end++ = '.';
    }
    return TrimDecimals(text, end);
}

// Oracle (ODBC) reports integer columns as DECIMAL: a negative whole value is
// read as an int.
bool OracleInt(const AdoVariant& v, int databaseType) {
    // Only negative whole DECIMAL values from Oracle over ODBC qualify; zero and positive whole
    // values do not.
    return databaseType == DBTypeOracleODBC && v.vt == VT_DECIMAL && v.decVal.scale == 0 &&
           (v.decVal.sign & ADO_DECIMAL_NEG) != 0;
}

int TruncateToInt(double value) {
    // NaN maps to 0 and values beyond int's range stop at its limits. Others are truncated toward
    // zero, so -2.7 gives -2.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

long long TruncateToInt64(double value) {
    if (std::isnan(value))
        return 0;
    // 9.2e18 lies just inside the long long range, so the cast below only gets values the type can
    // hold.
    if (value >= 9.2e18)
        return std::numeric_limits<long long>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

// The text of a BSTR when it is a number (blanks around it and one leading
// sign allowed); false otherwise.
bool NumericText(const AdoVariant& v, XString& text) {
    // The text is trimmed before the check, so " 42 " passes and is handed back as "42". One sign
    // is allowed, then only digits and at most one point.
    text = XString::fromWide(v.bstrVal);
    text.trim();
    int at = text.length() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const int digitsAt = at;
    int points = 0;
    for (; at < text.length(); ++at) {
        if (text[at] == '.')
            ++points;
        else if (!std::isdigit(static_cast<unsigned char>(text[at])))
            return false;
    }
    // length counts the characters after the sign. So "", "-", "." and "-." are rejected, while
    // ".5" and "5." pass.
    const int length = text.length() - digitsAt;
    return length > 0 && points <= 1 && !(length == 1 && points == 1);
}

} // namespace

XString ODBCValue::TranslateText(const AdoVariant& v, int databaseType, bool* guessedInt) {
    switch (v.vt) {
    case VT_I2:
        return XString(static_cast<int>(v.iVal));
    case VT_I4:
        return XString(static_cast<int>(v.lVal));
    case VT_INT:
        return XString(static_cast<int>(v.intVal));
    case VT_UI1:
        return XString(static_cast<int>(v.bVal));
    case VT_UI2:
        return XString(static_cast<int>(v.uiVal));
    case VT_UI4:
        // VT_UI4 goes through long long, so values above INT_MAX stay positive in the text.
        return XString(static_cast<long long>(v.ulVal));
    case VT_UI8: {
        // An unsigned 64-bit value needs at most 20 digits, which fits the 24-character buffer.
        // to_chars writes no terminator, so the length comes from written.ptr.
        char text[24];
        const std::to_chars_result written =
            std::to_chars(text, text + sizeof text, static_cast<unsigned long long>(v.ullVal));
        return XString(text, static_cast<int>(written.ptr - text));
    }
    case VT_I8:
        return XString(static_cast<long long>(v.llVal));
    case VT_R4:
        return FloatText(v.fltVal);
    case VT_R8:
        return FloatText(v.dblVal);
    case VT_DECIMAL:
        // A qualifying Oracle value is written as the int that TranslateInt gives, and the caller
        // learns of it through guessedInt; -42 with scale 0 gives "-42". DBTypeNone keeps the
        // inner call from running the Oracle test again.
        if (OracleInt(v, databaseType)) {
            if (guessedInt)
                *guessedInt = true;
            return XString(TranslateInt(v, DBTypeNone));
        }
        return DecimalText(v.decVal);
    case VT_DATE:
        // The date and time parts are split by OleDateToDateTime and written in one fixed pattern,
        // whatever the database type.
        return formatDateTime(OleDateToDateTime(v.date), "YYYY/MM/DD HH:NN:SS");
    case VT_BSTR:
        return XString::fromWide(v.bstrVal);
    case VT_BOOL:
        // Booleans become the words True and False, not digits.
        return XString(v.boolVal ? "True" : "False");
    default:
        // Any variant type not listed above gives empty text.
        return XString();
    }
}

int ODBCValue::TranslateInt(const AdoVariant& v, int databaseType, bool* guessedInt) {
    switch (v.vt) {
    case VT_I1:
        return v.cVal;
    case VT_I2:
        return v.iVal;
    case VT_I4:
        return v.lVal;
    case VT_INT:
        return v.intVal;
    case VT_UI4:
        return static_cast<int>(v.ulVal);
    case VT_I8:
    case VT_UI8:
        // Both 64-bit types are read through ullVal and keep only their low 32 bits, so 4294967297
        // gives 1.
        return static_cast<int>(static_cast<std::uint32_t>(v.ullVal));
    case VT_UI1:
        return v.bVal;
    case VT_UI2:
        return v.uiVal;
    case VT_R4:
        return TruncateToInt(v.fltVal);
    case VT_R8:
        return TruncateToInt(v.dblVal);
    case VT_DECIMAL:
        // guessedInt is set only for a negative Oracle whole number. The value itself always goes
        // through double and is truncated.
        if (OracleInt(v, databaseType) && guessedInt)
            *guessedInt = true;
        return TruncateToInt(DecimalToDouble(v.decVal));
    case VT_BSTR: {
        XString text;
        // Text that is not a plain number gives 0. Numeric text goes through atof, so "12.9" gives
        // 12 and "-3.5" gives -3.
        return NumericText(v, text) ? TruncateToInt(std::atof(text.c_str())) : 0;
    }
    case VT_BOOL:
        return v.boolVal ? 1 : 0;
    default:
        return 0;
    }
}

unsigned ODBCValue::TranslateUInt(const AdoVariant& v, int databaseType, bool* guessedInt) {
    // Floating and decimal values are truncated to 64 bits before they are cut to unsigned. So
    // 3000000000.0 gives 3000000000, where TranslateInt would stop at INT_MAX, and -1.0 gives
    // 4294967295.
    switch (v.vt) {
    case VT_R4:
        return static_cast<unsigned>(TruncateToInt64(v.fltVal));
    case VT_R8:
        return static_cast<unsigned>(TruncateToInt64(v.dblVal));
    case VT_I8:
        return static_cast<unsigned>(v.llVal);
    case VT_UI8:
        return static_cast<unsigned>(v.ullVal);
    case VT_DECIMAL:
        if (OracleInt(v, databaseType) && guessedInt)
            *guessedInt = true;
        return static_cast<unsigned>(TruncateToInt64(DecimalToDouble(v.decVal)));
    case VT_BSTR: {
        XString text;
        return NumericText(v, text)
                   ? static_cast<unsigned>(TruncateToInt64(std::atof(text.c_str())))
                   : 0u;
    }
    default:
        // The other types reuse TranslateInt and reinterpret its int, so a VT_UI4 comes back
        // unchanged after the round trip.
        return static_cast<unsigned>(TranslateInt(v, databaseType, guessedInt));
    }
}

double ODBCValue::TranslateDouble(const AdoVariant& v) {
    switch (v.vt) {
    case VT_I1:
        return v.cVal;
    case VT_I2:
        return v.iVal;
    case VT_I4:
        return v.lVal;
    case VT_INT:
        return v.intVal;
    case VT_UI1:
        return v.bVal;
    case VT_UI2:
        return v.uiVal;
    case VT_UI4:
        return v.ulVal;
    case VT_I8:
        return static_cast<double>(v.llVal);
    case VT_UI8:
        return static_cast<double>(v.ullVal);
    case VT_R4:
        return v.fltVal;
    case VT_R8:
        return v.dblVal;
    case VT_DECIMAL:
        return DecimalToDouble(v.decVal);
    // As in TranslateInt, text that is not a plain number gives 0.0 rather than a partial parse.
    case VT_BSTR: {
        XString text;
        return NumericText(v, text) ? std::atof(text.c_str()) : 0.0;
    }
    case VT_BOOL:
        return v.boolVal ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

bool ODBCValue::TranslateBool(const AdoVariant& v) {
    switch (v.vt) {
    case VT_I1:
        return v.cVal != 0;
    case VT_I2:
        return v.iVal != 0;
    case VT_I4:
        return v.lVal != 0;
    case VT_INT:
        return v.intVal != 0;
    case VT_UI1:
        return v.bVal != 0;
    case VT_UI2:
        return v.uiVal != 0;
    case VT_UI4:
        return v.ulVal != 0;
    case VT_I8:
    case VT_UI8:
        return v.ullVal != 0;
    case VT_DECIMAL:
        // A DECIMAL is true when any mantissa bit is set. Sign and scale are ignored, so a
        // negative zero counts as false.
        return (v.decVal.lo64 | v.decVal.hi32) != 0;
    case VT_R4:
        return v.fltVal != 0.0f;
    case VT_R8:
        return v.dblVal != 0.0;
    case VT_BSTR:
        // Only empty text and the exact text "0" are false; "0.0", " 0" and "False" all count as
        // true.
        return !v.bstrVal.empty() && v.bstrVal != u"0";
    case VT_BOOL:
        return v.boolVal;
    default:
        return false;
    }
}

int ODBCValue::OleDateToDay(double oleDate) {
    // Zero and non-finite OLE values mean no date and give -1.
    if (oleDate == 0.0 || !std::isfinite(oleDate))
        return -1;
    // The time of an OLE date is the fraction after the whole days, counted
    // away from zero, so the day is the value truncated toward zero.
    int day = static_cast<int>(std::trunc(oleDate)) + kOleEpochDay;
    // The fraction is rounded to whole milliseconds. When it rounds up to a full day, the day
    // moves one further from zero, so 1.9999999999 gives day 109573, the same as 2.0.
    if (std::llround(std::fabs(oleDate - std::trunc(oleDate)) * 86400000.0) >= 86400000)
        day += oleDate > 0 ? 1 : -1;
    // A day number below 0 gives -1, the same as no date.
    return day < 0 ? -1 : day;
}

int ODBCValue::OleDateToTime(double oleDate) {
    if (oleDate == 0.0 || !std::isfinite(oleDate))
        return -1;
    // The time is the absolute fraction in milliseconds, so 1.25 and -1.25 both give 21600000. A
    // fraction that rounds to a full day gives 0, matching the carry in OleDateToDay.
    long long ms = std::llround(std::fabs(oleDate - std::trunc(oleDate)) * 86400000.0);
    if (ms >= 86400000)
        ms = 0;
    return static_cast<int>(ms);
}

XDateTime ODBCValue::OleDateToDateTime(double oleDate) {
    XDateTime dateTime;
    // Zero or non-finite input gives -1 for both the date and the time.
    dateTime.date = OleDateToDay(oleDate);
    dateTime.time = OleDateToTime(oleDate);
    return dateTime;
}

XString ODBCValue::FieldStatusText(int status) {
    // Each status listed maps to the ADO constant's name and a description. Values not listed,
    // such as 1 and 14, give the default text.
    switch (status) {
    case 0:
        return "adFieldOK - OK.";
    case 2:
        return "adFieldCantConvertValue - The field cannot be retrieved or stored without loss of "
               "data.";
    case 3:
        return "adFieldIsNull - The provider returned a VARIANT value of type VT_NULL and that the "
               "field is not empty.";
    case 4:
        return "adFieldTruncated - Variable-length data was truncated when reading from the data "
               "source.";
    case 5:
        return "adFieldSignMismatch - Data value returned by the provider was signed but the data "
               "type of the ADO field value was unsigned.";
    case 6:
        return "adFieldDataOverflow - The data returned from the provider overflowed the data type "
               "of the field.";
    case 7:
        return "adFieldCantCreate - The field could not be added because the provider exceeded a "
               "limitation (such as the number of fields allowed).";
    case 8:
        return "adFieldUnavailable - The provider could not determine the value when reading from "
               "the data source. For example, the row was just created, the default value for the "
               "column was not available, and a new value had not yet been specified.";
    case 9:
        return "adFieldPermissionDenied - The field cannot be modified because it is defined as "
               "read-only.";
    case 10:
        return "adFieldIntegrityViolation - The field cannot be modified because it is a "
               "calculated or derived entity.";
    case 11:
        return "adFieldSchemaViolation - The value violated the data source schema constraint for "
               "the field.";
    case 12:
        return "adFieldBadStatus - An invalid status value was sent from ADO to the OLE DB "
               "provider. Possible causes include an OLE DB 1.0 or 1.1 provider, or an improper "
               "combination of Value and Status.";
    case 13:
        return "adFieldDefault - The default value for the field was used when setting data.";
    case 15:
        return "adFieldIgnore - This field was skipped when setting data values in the source. The "
               "provider set no value.";
    case 16:
        return "adFieldDoesNotExist - The field specified does not exist.";
    case 17:
        return "adFieldInvalidURL - The data source URL contains invalid characters.";
    case 18:
        return "adFieldResourceLocked - The provider was unable to perform the operation because "
               "the data source is locked by one or more other application or process.";
    case 19:
        return "adFieldResourceExists - The provider was unable to perform the operation because "
               "an object already exists at the destination URL and it is not able to overwrite "
               "the object.";
    case 20:
        return "adFieldCannotComplete - The server of the URL specified by Source could not "
               "complete the operation.";
    case 21:
        return "adFieldVolumeNotFound - The provider is unable to locate the storage volume "
               "indicated by the URL.";
    case 22:
        return "adFieldOutOfSpace - The provider is unable to obtain enough storage space to "
               "complete a move or copy operation.";
    case 23:
        return "adFieldCannotDeleteSource - During a move operation, a tree or subtree was moved "
               "to a new location, but the source could not be deleted.";
    case 24:
        return "adFieldReadOnly - The field in the data source is defined as read-only.";
    case 25:
        return "adFieldResourceOutOfScope - A source or destination URL is outside the scope of "
               "the current record.";
    case 26:
        return "adFieldAlreadyExists - The specified field already exists.";
    // The pending states are single bits; a status that combines one of them with any other set
    // bit matches no case and falls to the default.
    case 0x10000:
        return "adFieldPendingInsert - The Append operation caused the status to be set. The Field "
               "has been marked to be added to the Fields collection after the Update method is "
               "called.";
    case 0x20000:
        return "adFieldPendingDelete - The Delete operation caused the status to be set. The field "
               "has been marked for deletion from the Fields collection after the Update method is "
               "called.";
    case 0x40000:
        return "adFieldPendingChange - Either the field has been deleted and then re-added, "
               "perhaps with a different data type, or that the value of the field which "
               "previously had a status of adFieldOK has changed. The final form of the field will "
               "modify the Fields collection after the Update method is called.";
    case 0x80000:
        return "adFieldPendingUnknown - The provider cannot determine what operation caused field "
               "status to be set.";
    case 0x100000:
        return "adFieldPendingUnknownDelete - The provider cannot determine what operation caused "
               "field status to be set, and that the field will be deleted from the Fields "
               "collection after the Update method is called.";
    default:
        return "Undefined field status.";
    }
}

XString ODBCValue::ComErrorLine(const AdoComError& error) {
    // The code is printed as 8 hex digits of its 32-bit pattern, so a negative code shows its
    // two's-complement form. The three texts are converted from UTF-8 before formatting.
    return XString::format(
        "COM Error Code = %08lx, Code Meaning = %s\r\nSource = %s, Description = "
        "%s",
        static_cast<unsigned long>(static_cast<std::uint32_t>(error.Error())),
        XString::fromUtf8(error.ErrorMessage().c_str()).c_str(),
        XString::fromUtf8(error.Source().c_str()).c_str(),
        XString::fromUtf8(error.Description().c_str()).c_str());
}

XString ODBCValue::ComErrorText(const std::vector<AdoError>* errors, const AdoComError& error) {
    XString text;
    // The provider's error list is optional. When it is given, each entry becomes one line ahead
    // of the COM error line; with a null or empty list only that line remains.
    if (errors) {
        for (const AdoError& entry : *errors)
            text += XString::format("Error number: %x\t%s\r\n",
                                    static_cast<unsigned>(static_cast<std::uint32_t>(entry.number)),
                                    XString::fromUtf8(entry.description.c_str()).c_str());
    }
    text += ComErrorLine(error);
    return text;
}
