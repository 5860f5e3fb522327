// UTF-8 to UTF-16LE and back for the Jet writer (Jet 4 keeps text as UCS-2).
#pragma once

#include <string>

//! UTF-16LE bytes of a UTF-8 text; characters beyond the BMP become
//! surrogate pairs. Throws std::invalid_argument for malformed UTF-8.
std::string JetUtf16(const std::string& utf8);
//! The UTF-8 text of UTF-16LE bytes.
std::string JetUtf8(const std::string& utf16);
