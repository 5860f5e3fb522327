// UTF-8 to UTF-16LE and back for the Jet writer.
#include "JetText.h"

#include <stdexcept>

namespace {

// Appends one UTF-16 code unit low byte first (little-endian), so 0xD83D becomes the bytes 3D D8.
void PutUnit(std::string& out, unsigned unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// Encodes one code point as 1 to 4 UTF-8 bytes, the lead byte's high bits giving the count; for
// example U+00E9 gives C3 A9.
void PutUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

// Decodes one UTF-8 sequence at a time and re-encodes it as UTF-16LE; the reserve of twice the
// input covers ASCII text exactly.
std::string JetUtf16(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        unsigned code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
        } else {
            throw std::invalid_argument("malformed UTF-8 text");
        }
        // All `extra` continuation bytes must lie inside the text; the check throws before any of
        // them is read.
        if (extra > 0 && i + extra >= utf8.size())
            throw std::invalid_argument("truncated UTF-8 text");
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                throw std::invalid_argument("malformed UTF-8 text");
            code = (code << 6) | (next & 0x3F);
        }
        i += extra + 1;
        // Code points above the BMP are split into a surrogate pair; for example U+1F600 minus
        // 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            PutUnit(out, 0xD800 | (code >> 10));
            PutUnit(out, 0xDC00 | (code & 0x3FF));
        } else {
            PutUnit(out, code);
        }
    }
    return out;
}

// Reads whole 16-bit units only, so an odd final byte is not decoded.
std::string JetUtf8(const std::string& utf16) {
    std::string out;
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
        unsigned code =
            static_cast<unsigned char>(utf16[i]) | static_cast<unsigned char>(utf16[i + 1]) << 8;
        // A high surrogate joins the following unit only when that unit is a low surrogate;
        // otherwise the high surrogate alone is passed to PutUtf8.
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < utf16.size()) {
            const unsigned low = static_cast<unsigned char>(utf16[i + 2]) |
                                 static_cast<unsigned char>(utf16[i + 3]) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        PutUtf8(out, code);
    }
    return out;
}
