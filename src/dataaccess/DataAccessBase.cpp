// DataAccessBase: table opening and the value formatters.
#include "DataAccessBase.h"

#include "DataAccessText.h"
#include "ExportColumn.h"
#include "XException.h"
#include "XTime.h"

#include <cmath>
#include <utility>

DataAccessBase::DataAccessBase() = default;

DataAccessBase::~DataAccessBase() = default;

// Each try calls RunBuiltQueryResult and stops at the first result of 0. Any nonzero result, not
// only a lost-connection code, calls Reconnect before the next try. When run is false or
// retryCount is 0 or less, no try is made, so the table is skipped.
bool DataAccessBase::OpenTable(bool run) {
    Log(8, "Opening " + currentTitle + " table/query.", "DataAccessBase::OpenTable");
    bool opened = false;
    // Any exception from running or reconnecting goes to LogAndThrow with the query text from a
    // fresh BuildQuery. The three handlers differ only in where the message text comes from.
    try {
        if (run) {
            for (int attempt = 0; attempt < retryCount && !opened; ++attempt) {
                if (RunBuiltQueryResult() == 0)
                    opened = true;
                else
                    Reconnect();
            }
        }
    } catch (const XException& e) {
        LogAndThrow(2, "Failed with error [" + XString(e.what()) +
                           "] while parsing query: " + BuildQuery());
    } catch (const char* text) {
        LogAndThrow(2, "Failed with error [" + XString(text) +
                           "] while parsing query: " + BuildQuery());
    } catch (...) {
        LogAndThrow(2, "Failed with unknown error while parsing query: " + BuildQuery());
    }
    if (!opened) {
        Log(7, "Open table " + currentTitle + " failed, skipping.");
        return false;
    }
    Log(8, "Ran query");
    // This is reached only after a try returned 0, so there is a current result to count.
    GetRecordCount();
    Log(8, "Opened " + currentTitle + " table/query.");
    return true;
}

// --- Formatters ---------------------------------------------------------------------

DataAccessField* DataAccessBase::CurrentField() const {
    return currentColumn ? currentColumn->sourceField : nullptr;
}

XString DataAccessBase::FormatWriterDate(int date) const {
    return formatDate(date, dateFormat.c_str());
}

// Most text formatters go through this one: it reads, trims, then blanks TAB, CR and LF. For
// example, "a\tb " is trimmed to "a\tb" and then becomes "a b".
XString DataAccessBase::ColumnText() {
    if (!currentColumn)
        return XString();
    XString text = GetFieldText(CurrentField());
    text.trim();
    return DataAccessText::WithoutLineBreaks(std::move(text));
}

XString DataAccessBase::ColumnTrimmedText() {
    if (!currentColumn)
        return XString();
    XString text = GetFieldText(CurrentField());
    text.trim();
    return text;
}

XString DataAccessBase::ColumnUpperText() {
    return ColumnText().upper();
}

XString DataAccessBase::ColumnQuotedText() {
    return ColumnText().quoted();
}

XString DataAccessBase::ColumnTextZeroEmpty() {
    return TextZeroEmpty(ColumnText());
}

// The whole text is compared, so "0.0" or "00" are kept. Only the exact text "0" becomes empty.
XString DataAccessBase::TextZeroEmpty(const XString& text) {
    return text.equals("0") ? XString() : text;
}

void DataAccessBase::ColumnTextZeroEmpty(XString& result) {
    result = ColumnTextZeroEmpty();
}

XString DataAccessBase::ColumnTextNAEmpty() {
    XString text = ColumnText();
    return text.equals("N/A") ? XString() : text;
}

XString DataAccessBase::ColumnPhoneNumber() {
    XString error;
    XString number = DataAccessText::FormatPhoneNumber(ColumnTextNAEmpty(), error);
    if (!error.isEmpty())
        Log(7, error);
    return number;
}

XString DataAccessBase::ColumnNote() {
    return DataAccessText::WithoutLineBreaks(ColumnText());
}

XString DataAccessBase::ColumnLine() {
    return DataAccessText::WithoutLineBreaks(ColumnText());
}

XString DataAccessBase::TextLine(const XString& text) {
    return DataAccessText::WithoutLineBreaks(text);
}

XString DataAccessBase::ColumnAmount() {
    if (!currentColumn)
        return XString();
    return XString(GetFieldDouble(CurrentField()), 2);
}

XString DataAccessBase::ColumnDate() {
    if (!currentColumn)
        return XString();
    return FormatWriterDate(GetFieldDate(CurrentField()));
}

// A null field falls back to the current column's source field, and if that is null too, nothing
// is read. Only the one day number 109573 is dropped; any other value goes to FormatWriterDate.
XString DataAccessBase::FieldDateSkip1900(DataAccessField* field) {
    if (!field)
        field = CurrentField();
    if (!field)
        return XString();
    const int date = GetFieldDate(field);
    return date == 109573 ? XString() : FormatWriterDate(date);
}

XString DataAccessBase::ColumnDateSkip1900() {
    return FieldDateSkip1900(CurrentField());
}

XString DataAccessBase::FieldDateSkipPlaceholders(DataAccessField* field) {
    if (!field)
        field = CurrentField();
    if (!field)
        return XString();
    const int date = GetFieldDate(field);
    if (date == 0 || date == 109571 || date == 109573 || date == -1)
        return XString();
    return FormatWriterDate(date);
}

XString DataAccessBase::ColumnDateSkipPlaceholders() {
    return FieldDateSkipPlaceholders(CurrentField());
}

// ColumnDate already yields formatted text, so this drops only a date whose text is exactly "0".
// The day number itself is not tested.
XString DataAccessBase::ColumnDateZeroEmpty() {
    return TextZeroEmpty(ColumnDate());
}

XString DataAccessBase::ColumnTime() {
    if (!currentColumn)
        return XString();
    return formatTime(GetFieldTime(CurrentField()), timeFormat.c_str());
}

XString DataAccessBase::ColumnDateTime() {
    if (!currentColumn)
        return XString();
    return formatDateTime(GetFieldDateTime(CurrentField()), dateTimeFormat.c_str());
}

XString DataAccessBase::ColumnInt() {
    if (!currentColumn)
        return XString();
    return XString(GetFieldInt(CurrentField()));
}

XString DataAccessBase::ColumnIntZeroEmpty() {
    return TextZeroEmpty(ColumnInt());
}

bool DataAccessBase::FieldBool(DataAccessField* field) {
    if (!field)
        field = CurrentField();
    return field ? GetFieldBool(field) : false;
}

XString DataAccessBase::YesNo(bool value) {
    return XString(value ? "Yes" : "No");
}

// ColumnYesOrEmpty writes "" for false anyway, but this method checks currentColumn first. That
// way, no current column gives "" instead of "No".
XString DataAccessBase::ColumnYesNo() {
    if (!currentColumn)
        return XString();
    return YesNo(FieldBool(CurrentField()));
}

XString DataAccessBase::ColumnNoYes() {
    return FieldNoYes(CurrentField());
}

// The early return applies only when there is neither a field nor a current column. A current
// column without a source field goes on to FieldBool, which reads false, giving "Yes".
XString DataAccessBase::FieldNoYes(DataAccessField* field) {
    if (!field && !currentColumn)
        return XString();
    return XString(FieldBool(field) ? "No" : "Yes");
}

XString DataAccessBase::YesOrEmpty(bool value) {
    return value ? XString("Yes") : XString();
}

XString DataAccessBase::ColumnYesOrEmpty() {
    return FieldYesOrEmpty(CurrentField());
}

XString DataAccessBase::FieldYesOrEmpty(DataAccessField* field) {
    return YesOrEmpty(FieldBool(field));
}

XString DataAccessBase::ColumnFlag() {
    if (!currentColumn)
        return XString();
    return XString(FieldBool(CurrentField()) ? "1" : "0");
}

XString DataAccessBase::ColumnYesNoFlag() {
    return DataAccessText::YesNoFlag(ColumnText());
}

// A null field falls back to the current column. Otherwise this field gets the same trim and
// blanking as ColumnText before the yes/no reading.
XString DataAccessBase::FieldYesNoFlag(DataAccessField* field) {
    if (!field)
        return ColumnYesNoFlag();
    XString text = GetFieldText(field);
    text.trim();
    return DataAccessText::YesNoFlag(DataAccessText::WithoutLineBreaks(std::move(text)));
}

XString DataAccessBase::ColumnTruncatedNumber() {
    if (!currentColumn)
        return XString();
    // Values that are not finite, or too large to fit in long long, are formatted as a double with
    // no decimals. Otherwise 12.9 gives "12" and -3.7 gives "-3".
    const double value = std::trunc(GetFieldDouble(CurrentField()));
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return XString(value, 0);
    return XString(static_cast<long long>(value));
}

XString DataAccessBase::ColumnDecimal() {
    if (!currentColumn)
        return XString();
    return XString::format("%f", GetFieldDouble(CurrentField()));
}

XString DataAccessBase::FieldWholeFloat(DataAccessField* field) {
    if (!field)
        field = CurrentField();
    if (!field)
        return XString();
    // "%.0f" rounds to the nearest whole number instead of truncating, so 2.7 gives "3" where
    // ColumnTruncatedNumber would give "2".
    return XString::format("%.0f", static_cast<double>(GetFieldFloat(field)));
}

XString DataAccessBase::ColumnWholeFloat() {
    return FieldWholeFloat(CurrentField());
}

XString DataAccessBase::ColumnActivityWord() {
    return DataAccessText::ActivityWord(ColumnText());
}

XString DataAccessBase::FieldIntZeroEmpty(DataAccessField* field) {
    if (!field)
        field = CurrentField();
    if (!field)
        return XString();
    // The int is made into text first, so 0 becomes "0" and then "". Negative values are kept.
    return TextZeroEmpty(XString(GetFieldInt(field)));
}

XString DataAccessBase::GsPrefixed(const XString& text) {
    return "gs_" + text;
}

XString DataAccessBase::ColumnGsPrefixed() {
    return GsPrefixed(ColumnText());
}
