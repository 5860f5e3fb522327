// XCodePage: iconv conversions between Windows-1252, UTF-8 and UTF-16.
#include "XCodePage.h"

#include "XException.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>

namespace {

// These are the names passed to iconv_open; iconvName returns the same text for code pages 0, 1252
// and 65001.
const char* const kAnsi = "WINDOWS-1252";
const char* const kUtf16 = "UTF-16LE"; // char16_t in memory order on the x86-64 target
const char* const kUtf8 = "UTF-8";

// One open descriptor per direction and thread; iconv_t carries shift state
// and may not be shared between threads.
class DescriptorCache {
public:
    // The cache is thread_local, so it is destroyed when its thread ends and closes each
    // descriptor that thread opened.
    ~DescriptorCache() {
        for (auto& [key, cd] : descriptors_)
            iconv_close(cd);
    }
    iconv_t get(const std::string& from, const std::string& to) {
        // The key joins source and target, giving each direction its own descriptor. iconv_open
        // takes the target name first.
        const std::string key = from + '>' + to;
        auto it = descriptors_.find(key);
        if (it != descriptors_.end())
            return it->second;
        iconv_t cd = iconv_open(to.c_str(), from.c_str());
        // A failed open is not stored, so a later call tries again.
        if (cd == reinterpret_cast<iconv_t>(-1))
            raiseError(errno, "XString::WinToWChar error");
        descriptors_.emplace(key, cd);
        return cd;
    }

private:
    std::map<std::string, iconv_t> descriptors_;
};

thread_local DescriptorCache cache;

// What to do with one input unit iconv refused: append a replacement to out
// and return how many input bytes to skip (at least 1).
template <class Fallback>
void convert(const std::string& from, const std::string& to, const char* input, size_t length,
             std::string& out, Fallback fallback) {
    iconv_t cd = cache.get(from, to);
    // Resets the shift state, so an earlier conversion on this descriptor, possibly stopped by an
    // error, cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input);
    size_t inLeft = length;
    char chunk[1024];
    while (inLeft > 0) {
        char* outPtr = chunk;
        size_t outLeft = sizeof chunk;
        size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Whatever iconv wrote is appended before the result is checked. E2BIG therefore loses
        // nothing; it only means the 1024-byte piece was full.
        out.append(chunk, outPtr - chunk);
        if (result != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ is an invalid or unmappable unit, and EINVAL an incomplete one at the end of the
        // input; both go to the fallback. The skip is clamped to what is left so the pointer never
        // passes the end, and the state is reset before the loop resumes.
        if (errno == EILSEQ || errno == EINVAL) {
            size_t skip = fallback(in, inLeft, out);
            if (skip > inLeft)
                skip = inLeft;
            in += skip;
            inLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        // Any other error is passed to raiseError with errno; the message text is the same for
        // every direction.
        raiseError(errno, "XString::WinToWChar error");
    }
}

// Bytes below 0x80 are the same in Windows-1252, UTF-8 and UTF-16 code units, which lets callers
// bypass iconv for such text.
bool isAscii(const char* text, int length) {
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

// Length of the UTF-8 sequence that starts at text, 1 for an invalid one.
size_t utf8SequenceLength(const char* text, size_t left) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    // Lead bytes F0 to F4 announce 4 bytes, E0 and above 3, and C2 and above 2. A continuation
    // byte, C0 or C1 counts as 1. Each announced byte must then be 10xxxxxx: "\xC3\xA9" gives 2,
    // while "\xC3A" gives 1.
    size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (n > left)
        return 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// The five bytes Windows-1252 leaves undefined travel as the code points of
// the same value, in both directions, so that they survive a round trip.
bool isUndefinedAnsiByte(unsigned code) {
    return code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
}

// Callers pass only codes below 0x100, so one or two bytes suffice: 0x81 becomes C2 81.
void appendUtf8(unsigned code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

namespace XCodePage {

std::u16string ansiToUtf16(const char* text, int length) {
    std::u16string wide;
    if (isAscii(text, length)) {
        // ASCII bytes widen unchanged, one code unit each.
        wide.assign(text, text + length);
        return wide;
    }
    std::string bytes;
    convert(kAnsi, kUtf16, text, length, bytes, [](const char* in, size_t, std::string& out) {
        // An unmapped byte becomes the little-endian unit of the same value: 0x81 is written as
        // bytes 81 00, which is U+0081.
        const unsigned char byte = static_cast<unsigned char>(*in);
        out += static_cast<char>(byte);
        out += '\0';
        return size_t(1);
    });
    // Every two output bytes make one char16_t. The memcpy relies on UTF-16LE matching the memory
    // order of char16_t.
    wide.resize(bytes.size() / 2);
    std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
    return wide;
}

std::string ansiToUtf8(const char* text, int length) {
    if (isAscii(text, length))
        return std::string(text, length);
    std::string out;
    convert(kAnsi, kUtf8, text, length, out, [](const char* in, size_t, std::string& o) {
        appendUtf8(static_cast<unsigned char>(*in), o);
        return size_t(1);
    });
    return out;
}

std::string utf16ToCodePage(const char16_t* text, int count, const char* codePage) {
    bool ascii = true;
    for (int i = 0; i < count && ascii; ++i)
        ascii = text[i] < 0x80;
    if (ascii)
        return std::string(text, text + count);
    std::string out;
    // The undefined-byte rule applies only when codePage equals the exact text iconvName(0)
    // returns. Any other spelling of that code page turns those units into "?".
    const bool toAnsi = iconvName(0) == codePage;
    convert(kUtf16, codePage, reinterpret_cast<const char*>(text), size_t(count) * 2, out,
            [toAnsi](const char* in, size_t left, std::string& o) {
                char16_t unit;
                std::memcpy(&unit, in, 2);
                o += toAnsi && isUndefinedAnsiByte(unit) ? static_cast<char>(unit) : '?';
                // A high surrogate followed by a low one is a single character outside the BMP, so
                // the whole pair is skipped for one "?". An unpaired surrogate skips two bytes.
                if (unit >= 0xD800 && unit < 0xDC00 && left >= 4) {
                    char16_t low;
                    std::memcpy(&low, in + 2, 2);
                    if (low >= 0xDC00 && low < 0xE000)
                        return size_t(4);
                }
                return size_t(2);
            });
    return out;
}

std::string utf8ToAnsi(const char* text, int length) {
    if (isAscii(text, length))
        return std::string(text, length);
    std::string out;
    convert(kUtf8, kAnsi, text, length, out, [](const char* in, size_t left, std::string& o) {
        // Only two-byte sequences are decoded, since U+0081 to U+009D are encoded as C2 81 to C2
        // 9D. Longer sequences and invalid bytes give code 0 and so "?", and all n bytes are
        // skipped.
        const size_t n = utf8SequenceLength(in, left);
        const unsigned code = n == 2 ? (static_cast<unsigned char>(in[0]) & 0x1F) << 6 |
                                           (static_cast<unsigned char>(in[1]) & 0x3F)
                                     : 0;
        o += isUndefinedAnsiByte(code) ? static_cast<char>(code) : '?';
        return n;
    });
    return out;
}

std::string iconvName(int codePage) {
    if (codePage == 0 || codePage == 1252)
        return kAnsi;
    if (codePage == 65001)
        return kUtf8;
    // Any other number becomes "CP" followed by its digits, so 1250 gives "CP1250".
    return "CP" + std::to_string(codePage);
}

} // namespace XCodePage
