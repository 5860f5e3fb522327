// ExpEngine: the attendance codes export and its value functions.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

//! The longest decimal number at the start of text (after leading blanks):
//! sign, digits, a fraction and an exponent; 0 when there is none. Words
//! such as "inf" or "nan" and hexadecimal forms are not numbers here.
float DecimalPrefix(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    while (isdigit(static_cast<unsigned char>(*p)))
        ++p;
    bool any = p != digits;
    if (*p == '.') {
        const char* fraction = ++p;
        while (isdigit(static_cast<unsigned char>(*p)))
            ++p;
        any = any || p != fraction;
    }
    if (!any)
        return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        if (isdigit(static_cast<unsigned char>(*exponent))) {
            p = exponent;
            while (isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
    }
    return strtof(XString(start, static_cast<int>(p - start)).c_str(), nullptr);
}

} // namespace

void ExpEngine::ExportAttendanceCodes() {
    BeginExportTable("Attendance Codes", "AttCodes.hef", "attendance");
    ODBCTable* c = AddTable("", YearTableName("AttCat"), "C", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    DefineColumn(c, "AttID", true, text, "AttCodeKey");
    DefineColumn(c, "AttAbbrev", false, text, "AttCodeCode");
    DefineColumn(c, "AttName", false, text, "AttCodeDesc");
    DefineColumn(c, "AttValue", false, Value(&ExpEngine::AbsenceFraction), "AttCodeAbs");
    DefineColumn(c, "AttTardy", false, Value(&ExpEngine::TardyFlag), "AttCodeTardy");

    WriteTable();
    EndExportTable();
}

XString ExpEngine::AbsenceFraction() {
    // AttValue is the part of the day the code counts as present. A number
    // too large for a float counts as no number.
    float present = DecimalPrefix(TextValue().c_str());
    if (!std::isfinite(present))
        present = 0.0f;
    XString text = XString::format("%.1f", static_cast<double>(1.0f - present));
    // A value just above 1 rounds to an absence of zero, not of "-0.0".
    if (text == "-0.0")
        text = "0.0";
    return text;
}

XString ExpEngine::TardyFlag() {
    return XString(TextValue() == "true" ? "1.0" : "0.0");
}
