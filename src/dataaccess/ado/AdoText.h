// AdoText: conversions between the UTF-8 and UTF-16 forms of text.
//
// The database layer speaks UTF-8 with its callers (connection strings, SQL
// text, error descriptions) and UTF-16 with unixODBC's wide-character calls
// and in BSTR values. Invalid sequences become U+FFFD rather than failing.
#pragma once

#include <string>
#include <string_view>

namespace AdoText {
//! UTF-8 to UTF-16.
std::u16string Utf8ToUtf16(std::string_view utf8);
//! UTF-8 to UTF-16, appended to out (whose capacity is reused).
void AppendUtf8ToUtf16(std::string_view utf8, std::u16string& out);
//! UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
//! Appends the UTF-8 form of code point c to out.
void AppendUtf8(std::string& out, char32_t c);
//! text with its letters in lower case, byte by byte (names, keys and file
//! names, which the layer compares without regard to case).
std::string Lower(std::string text);
} // namespace AdoText
