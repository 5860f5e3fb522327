// AdoText: UTF-8 / UTF-16 conversion for the database layer.
#include "AdoText.h"

#include <algorithm>
#include <cctype>

namespace {
constexpr char32_t kReplacement = 0xFFFD;

} // namespace

namespace AdoText {

// The code point is encoded in 1 to 4 bytes according to its range: U+00E9 is below 0x800 and
// gives 0xC3 0xA9. No range check is made. Utf16ToUtf8 only passes values up to 0x10FFFF.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// std::tolower on each unsigned byte changes only the current C locale's single-byte letters. In
// the default "C" locale, UTF-8 bytes above 0x7F stay as they are.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    AppendUtf8ToUtf16(utf8, out);
    return out;
}

void AppendUtf8ToUtf16(std::string_view utf8, std::u16string& out) {
    // No character takes more UTF-16 units than UTF-8 bytes, so out is sized
    // once and trimmed at the end.
    const std::size_t base = out.size();
    out.resize(base + utf8.size());
    char16_t* write = out.data() + base;
    // Code points from 0x10000 up take a surrogate pair: U+1F600 becomes 0xD83D 0xDE00. Such code
    // points always come from four UTF-8 bytes, so the pair stays within the space reserved.
    const auto put = [&write](char32_t c) {
        if (c < 0x10000) {
            *write++ = static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            *write++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *write++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    };
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            *write++ = static_cast<char16_t>(b);
            ++i;
            continue;
        }
        int extra;
        char32_t c;
        char32_t minimum;
        // The lead byte fixes how many continuation bytes follow and the smallest code point that
        // length may encode. Any other byte (a stray continuation byte, or 0xF8 and above) gives
        // one U+FFFD and advances by one byte.
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
            minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
            minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
            minimum = 0x10000;
        } else {
            put(kReplacement);
            ++i;
            continue;
        }
        // For "a\xE2\x82" with i = 1 and extra = 2, i + extra equals n. One U+FFFD stands for the
        // whole incomplete tail, and the loop ends.
        if (i + extra >= n) {
            // Truncated sequence at the end of the text.
            put(kReplacement);
            break;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (cont & 0x3F);
        }
        // Only the lead byte is replaced. Decoding resumes at the next byte, so the byte that
        // broke the sequence is read on its own.
        if (!valid) {
            put(kReplacement);
            ++i;
            continue;
        }
        // Overlong forms such as 0xC0 0x80, values past 0x10FFFF and surrogate code points become
        // U+FFFD. The whole sequence is still consumed.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = kReplacement;
        put(c);
        i += extra + 1;
    }
    // Trims the space reserved down to the units actually written.
    out.resize(static_cast<std::size_t>(write - out.data()));
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    // A high surrogate followed by a low one combines: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600. A lone surrogate of either kind becomes U+FFFD, and the next unit is then
    // read on its own.
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
                ++i;
            } else {
                c = kReplacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace AdoText
