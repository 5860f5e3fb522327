// DataAccessText: phone numbers, relationship keys and answer words.
#include "DataAccessText.h"

#include <cctype>

// error is cleared first, so it holds only this call's message. Brackets, blanks and dashes are
// removed before the extension is cut at "ext", "Ext", or else the first x. For example, "(555)
// 123-4567 x12" gives 5551234567, extension 12, and "555 123-4567 x12".
XString DataAccessText::FormatPhoneNumber(const XString& text, XString& error) {
    error.clear();
    if (text.isEmpty())
        return text;
    XString s = text;
    s.removeChars("() -");

    XString ext;
    int marker = s.indexOf("ext");
    int markerLength = 3;
    if (marker < 0)
        marker = s.indexOf("Ext");
    if (marker < 0) {
        marker = s.indexOf('x');
        markerLength = 1;
    }
    if (marker >= 0) {
        ext = s.mid(marker + markerLength);
        s = s.left(marker);
    }

    struct Insert {
        int position;
        const char* text;
    };
    // Each list goes from the highest position down, so an insert never moves a position still to
    // come. For example, 15551234567 becomes +1-555-123-4567.
    static const Insert seven[] = {{3, "-"}};
    static const Insert ten[] = {{6, "-"}, {3, " "}};
    static const Insert eleven[] = {{7, "-"}, {4, "-"}, {1, "-"}, {0, "+"}};
    static const Insert twelve[] = {{8, "-"}, {5, " "}, {2, " "}, {0, "+"}};
    static const Insert thirteen[] = {{9, "-"}, {6, " "}, {3, " "}, {0, "+"}};
    static const Insert fourteen[] = {{10, "-"}, {7, " "}, {4, " "}, {0, "+"}};
    struct Layout {
        const Insert* inserts;
        int count;
    };
    Layout layout{nullptr, -1};
    if (s.isDigits()) {
        switch (s.length()) {
        case 7:
            layout = {seven, 1};
            break;
        case 8:
        case 9:
            // Eight or nine digits get no inserts but are not an error.
            layout = {nullptr, 0};
            break;
        case 10:
            layout = {ten, 2};
            break;
        case 11:
            layout = {eleven, 4};
            break;
        case 12:
            layout = {twelve, 4};
            break;
        case 13:
            layout = {thirteen, 4};
            break;
        case 14:
            layout = {fourteen, 4};
            break;
        default:
            break;
        }
    }
    // Text that was only an extension, such as "x12", gives the bare "12".
    if (s.isEmpty())
        return ext; // only an extension (or nothing) was given
    // Text that is not all digits, or has a length with no layout, comes back as given, brackets
    // and extension included.
    if (layout.count < 0) {
        // The text is kept as it was, extension included.
        error = "Phone number: " + text +
                ", cannot parse into right format.  This means that the phone number in your "
                "database is not in phone number format.";
        return text;
    }
    for (int i = 0; i < layout.count; ++i)
        s.insert(layout.inserts[i].position, layout.inserts[i].text);
    if (ext.isEmpty())
        return s;
    return s + " x" + ext;
}

// Exact "1" or "0" pass unchanged, and yes, y, no and n match in any case. Anything else, such as
// "true", gives "".
XString DataAccessText::YesNoFlag(const XString& text) {
    if (text.equals("1") || text.equals("0"))
        return text;
    if (text.compareNoCase("yes") == 0 || text.compareNoCase("y") == 0)
        return XString("1");
    if (text.compareNoCase("no") == 0 || text.compareNoCase("n") == 0)
        return XString("0");
    return XString();
}

// A match in any case returns the listed lowercase word, so "Lunch" gives "lunch".
XString DataAccessText::ActivityWord(const XString& text) {
    for (const char* word : {"activity", "athletic", "class", "enrollment", "lunch", "transit"})
        if (text.compareNoCase(word) == 0)
            return XString(word);
    return text;
}

// This edits its by-value copy one character at a time, so the length never changes.
XString DataAccessText::WithoutLineBreaks(XString text) {
    for (int i = 0; i < text.length(); ++i)
        if (text[i] == '\t' || text[i] == '\r' || text[i] == '\n')
            text[i] = ' ';
    return text;
}
