// XCodePage: the iconv conversions behind XString's code-page operations.
//
// Internal to the foundation library. Each conversion keeps one iconv
// descriptor per thread and direction; pure ASCII input never reaches iconv.
// Bytes or characters that cannot be converted are replaced, never dropped
// silently: see the individual functions.
#pragma once

#include <string>

namespace XCodePage {

//! Windows-1252 bytes to UTF-16. The five bytes the code page leaves
//! undefined map to the code points of the same value, as Windows does.
std::u16string ansiToUtf16(const char* text, int length);

//! Windows-1252 bytes to UTF-8, with the same rule for undefined bytes.
std::string ansiToUtf8(const char* text, int length);

//! UTF-16 to the code page named for iconv; characters the target cannot
//! hold, and unpaired surrogates, become "?".
std::string utf16ToCodePage(const char16_t* text, int count, const char* codePage);

//! UTF-8 to Windows-1252; unmappable characters and invalid bytes become "?".
std::string utf8ToAnsi(const char* text, int length);

//! The iconv name of a Windows code page number (0 = Windows-1252).
std::string iconvName(int codePage);

} // namespace XCodePage
