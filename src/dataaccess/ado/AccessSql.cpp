// AccessSql: translating statements, Jet text comparison and DateValue.
#include "AccessSql.h"

#include "AdoValueText.h"
#include "AdoVariant.h"

#include <QChar>

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace {

// Characters that may continue a bare name; every byte of a multi-byte UTF-8 character counts, so
// non-ASCII names stay whole. Callers reject a digit as the first character.
bool IsNameChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// The next code point of UTF-8 text at i; a byte that starts no valid
// sequence stands for itself.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The lead byte gives the sequence length: 0xC0 and up two bytes, 0xE0 three, 0xF0 four; a
    // continuation byte (0x80 to 0xBF) as lead, or a sequence cut off by the end of the text, is
    // returned alone.
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return lead;
    }
    // The lead keeps its low bits and each continuation byte adds six more: 0xC3 0xA9 gives 0x03,
    // then (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        // A byte that is not a continuation ends the attempt; only the lead is consumed, so that
        // byte is read again as a new start.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return lead;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

// Case folds upward: ASCII by subtracting 0x20 from a to z, everything else through Qt's Unicode
// upper-case mapping, so é and É compare equal.
char32_t FoldCase(char32_t cp) {
    if (cp < 0x80)
        return cp >= 'a' && cp <= 'z' ? cp - 0x20 : cp;
    return QChar::toUpper(cp);
}

// Only the space character counts as a blank; tabs and other white space stay significant in
// comparisons.
std::string_view TrimTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The SQLite collation callback: the user-data pointer is unused, and the two byte ranges, which
// are not NUL-terminated, go to Compare as views.
int JetCollation(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return AccessSql::Compare(
        std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

// DateValue(x): the date part of a date, or of text holding one, as an OLE
// day number; NULL when x is NULL or no date, as a failed STR_TO_DATE is on
// MySQL, so that such rows fall outside every date window.
void DateValue(sqlite3_context* context, int, sqlite3_value** values) {
    sqlite3_value* value = values[0];
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // Numbers are taken as OLE dates already; std::trunc drops the time fraction, so 45000.75
        // gives 45000.
        sqlite3_result_double(context, std::trunc(sqlite3_value_double(value)));
        return;
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        double date = 0;
        std::string_view view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        while (!view.empty() && view.front() == ' ')
            view.remove_prefix(1);
        view = TrimTrailingBlanks(view);
        if (AdoValueText::TryParseDate(view, true, date)) {
            sqlite3_result_double(context, std::trunc(date));
            return;
        }
        break;
    }
    default:
        break;
    }
    // NULL, BLOB values and text that does not parse as a date all end here.
    sqlite3_result_null(context);
}

} // namespace

namespace AccessSql {

Translation Translate(std::string_view text) {
    Translation out;
    std::string& sql = out.sql;
    // Quoting names and rewriting date literals can lengthen the text, hence the small slack over
    // the input size.
    sql.reserve(text.size() + 16);
    std::size_t i = 0;
    // Finds the closing character after the opening one at i; a missing one throws, naming the
    // construct.
    const auto closing = [&](char close, const char* what) {
        const std::size_t end = text.find(close, i + 1);
        if (end == std::string_view::npos)
            throw std::invalid_argument(std::string("Unterminated ") + what + " in the statement");
        return end;
    };
    // Records the name as written and emits it in double quotes, doubling any quote inside it, so
    // [a"b] becomes "a""b".
    const auto identifier = [&](std::string_view name) {
        out.names.emplace_back(name);
        sql += '"';
        for (char c : name) {
            sql += c;
            if (c == '"')
                sql += '"';
        }
        sql += '"';
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'') {
            // A text literal, '' standing for one quote.
            std::size_t end = i + 1;
            // 'it''s' is one literal: the doubled quote is stepped over and the search goes on
            // past it; the literal is copied unchanged, so quotes inside it never start a name.
            for (;;) {
                end = text.find('\'', end);
                if (end == std::string_view::npos)
                    throw std::invalid_argument("Unterminated text literal in the statement");
                if (end + 1 < text.size() && text[end + 1] == '\'') {
                    end += 2;
                    continue;
                }
                break;
            }
            sql.append(text.substr(i, end + 1 - i));
            i = end + 1;
        } else if (c == '"') {
            // Only the first closing quote ends the name, so "a""b" is read as the names a and b
            // in turn.
            const std::size_t end = closing('"', "quoted name");
            identifier(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '[') {
            // [Order Details] becomes "Order Details", which SQLite accepts as one name with a
            // blank.
            const std::size_t end = closing(']', "bracketed name");
            identifier(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '#') {
            const std::size_t end = closing('#', "date literal");
            const std::string_view literal = text.substr(i + 1, end - i - 1);
            double date = 0;
            if (!AdoValueText::TryParseDate(literal, true, date))
                throw std::invalid_argument("Not a date: #" + std::string(literal) + "#");
            char number[64];
            // %.17g writes a double with enough digits to read back the same value, and the
            // parentheses keep the number one operand.
            std::snprintf(number, sizeof number, "%.17g", date);
            sql += '(';
            sql += number;
            sql += ')';
            i = end + 1;
        } else if (IsNameChar(static_cast<unsigned char>(c)) &&
                   !std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t end = i;
            while (end < text.size() && IsNameChar(static_cast<unsigned char>(text[end])))
                ++end;
            // Every bare word is reported, keywords such as SELECT included, leaving it to the
            // caller to tell tables from the rest.
            out.names.emplace_back(text.substr(i, end - i));
            sql.append(text.substr(i, end - i));
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // A number, kept whole so that 1e5 is not read as a name.
            std::size_t end = i;
            // Letters and dots continue a number, so 1.5e3 is one token; it is copied unchanged
            // and never reported as a name.
            while (end < text.size() &&
                   (IsNameChar(static_cast<unsigned char>(text[end])) || text[end] == '.'))
                ++end;
            sql.append(text.substr(i, end - i));
            i = end;
        } else {
            sql += c;
            ++i;
        }
    }
    return out;
}

// Scans by hand so that blanks, keyword case and name quoting may vary: "select count ( * ) from
// [Orders]" sets table to Orders and column to "". On false, column and table may already hold
// what was read.
bool IsCountOfTable(std::string_view text, std::string& table, std::string& column) {
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    const auto symbol = [&](char c) {
        skipBlanks();
        if (i >= text.size() || text[i] != c)
            return false;
        ++i;
        return true;
    };
    // A bare name; empty when none starts here.
    const auto bare = [&] {
        skipBlanks();
        const std::size_t start = i;
        // A bare name must start with a letter, an underscore or a non-ASCII byte; a digit or $
        // there gives an empty name.
        if (i < text.size() && (std::isalpha(static_cast<unsigned char>(text[i])) ||
                                text[i] == '_' || static_cast<unsigned char>(text[i]) >= 0x80))
            while (i < text.size() && IsNameChar(static_cast<unsigned char>(text[i])))
                ++i;
        return text.substr(start, i - start);
    };
    const auto keyword = [&](std::string_view word) {
        const std::string_view got = bare();
        // Lengths are compared first, so COUNTX does not match COUNT.
        return got.size() == word.size() &&
               sqlite3_strnicmp(got.data(), word.data(), static_cast<int>(word.size())) == 0;
    };
    const auto name = [&](std::string& out) {
        skipBlanks();
        if (i < text.size() && (text[i] == '"' || text[i] == '[')) {
            const char close = text[i] == '"' ? '"' : ']';
            const std::size_t end = text.find(close, i + 1);
            // An empty quoted or bracketed name fails, as does a missing closing character.
            if (end == std::string_view::npos || end == i + 1)
                return false;
            out.assign(text.substr(i + 1, end - i - 1));
            i = end + 1;
            // "a""b" is two names to the translation: not one to look up.
            return out.find('"') == std::string::npos && (i >= text.size() || text[i] != '"');
        }
        const std::string_view got = bare();
        // sqlite3_keyword_check is nonzero for any SQLite keyword, so COUNT(NULL) is not read as
        // counting a column.
        if (got.empty() || sqlite3_keyword_check(got.data(), static_cast<int>(got.size())))
            return false;
        out.assign(got);
        return true;
    };
    if (!keyword("SELECT") || !keyword("COUNT") || !symbol('('))
        return false;
    column.clear();
    if (!symbol('*') && !name(column))
        return false;
    if (!symbol(')') || !keyword("FROM") || !name(table))
        return false;
    skipBlanks();
    // Anything after the table name, such as a WHERE clause, makes the match fail.
    return i == text.size();
}

// Trailing blanks are dropped first, so "ab  " equals "AB"; characters then compare after
// upper-casing, and when one text is a prefix of the other the longer sorts after.
int Compare(std::string_view a, std::string_view b) {
    a = TrimTrailingBlanks(a);
    b = TrimTrailingBlanks(b);
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[j]);
        // Two ASCII bytes compare directly, folding only when they differ, and each text advances
        // one byte.
        if (ca < 0x80 && cb < 0x80) {
            if (ca != cb) {
                const char32_t fa = FoldCase(ca);
                const char32_t fb = FoldCase(cb);
                if (fa != fb)
                    return fa < fb ? -1 : 1;
            }
            ++i;
            ++j;
            continue;
        }
        // Once either byte is non-ASCII both sides advance by a whole code point, which may be a
        // different number of bytes on each side.
        const char32_t fa = FoldCase(NextCodePoint(a, i));
        const char32_t fb = FoldCase(NextCodePoint(b, j));
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

int Install(sqlite3* db) {
    // DateValue is added only when the collation succeeded, so the returned code is that of the
    // first failure.
    int rc = sqlite3_create_collation(db, "JET", SQLITE_UTF8, nullptr, JetCollation);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "DateValue", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                     nullptr, DateValue, nullptr, nullptr);
    return rc;
}

} // namespace AccessSql
