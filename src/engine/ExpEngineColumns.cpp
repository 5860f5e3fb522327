// ExpEngine: column declarations and the value functions shared by the exports.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "XDate.h"

// When table is null, no field is looked up and nothing is returned, but the column and its header
// are still added, so its value function must build the value from handles stored elsewhere. The
// returned field is how callers keep a handle that another column's value function reads later.
ODBCField* ExpEngine::DefineColumn(DataAccessTable* table, const XString& fieldName, bool required,
                                   ValueFunction valueFunction, const XString& outputName,
                                   const XString& customName, const XString& customTitle,
                                   const XString& customType, const XString& customFormat) {
    ODBCField* field = nullptr;
    if (table) {
        field = AddField(table, fieldName, required);
        // An optional field the database lacks: the column is left out of
        // the file and the header, so the later columns move left.
        if (!field)
            return nullptr;
    }
    AddExportColumn(field, fieldName, std::move(valueFunction));
    AddHeaderField(outputName, customName, customTitle, customType, customFormat);
    return field;
}

// The lambda captures this, so the ValueFunction may only run while this engine exists. It calls
// the member for whichever column is current at that time.
ValueFunction ExpEngine::Value(XString (ExpEngine::*function)()) {
    return [this, function] { return (this->*function)(); };
}

ValueFunction ExpEngine::ConstValue(const XString& text) {
    return [text] { return text; };
}

// For example, PrefixValue("C-") on text "12" gives "C-12". An empty text still gives the bare
// prefix "C-".
ValueFunction ExpEngine::PrefixValue(const XString& prefix) {
    return [this, prefix] { return prefix + TextValue(); };
}

ValueFunction ExpEngine::SuffixValue(const XString& suffix) {
    return [this, suffix] { return TextValue() + suffix; };
}

XString ExpEngine::TextValue() {
    return ColumnText();
}

XString ExpEngine::NoteValue() {
    return ColumnNote();
}

// Only the exact text "0" is blanked, so "00" or " 0" pass through unchanged.
XString ExpEngine::ZeroBlankValue() {
    XString text = TextValue();
    if (text == "0")
        return XString();
    return text;
}

XString ExpEngine::DateValue() {
    return ColumnDate();
}

// Text that does not parse as yyyy-mm-dd leaves the column empty and does not stop the row.
XString ExpEngine::IsoDateValue() {
    int date = -1;
    if (!parseDate("yyyy-mm-dd", TextValue().c_str(), date))
        return XString();
    return FormatWriterDate(date);
}

XString ExpEngine::MdyDateValue() {
    int date = -1;
    if (!parseDate("mm/dd/yyyy", GetFieldText(CurrentField()).c_str(), date))
        return XString();
    return FormatWriterDate(date);
}

// Only the exact text "true" gives "Y". Any other text, including "True" or an empty one, gives
// "N".
XString ExpEngine::YesNoValue() {
    return XString(TextValue() == "true" ? "Y" : "N");
}
