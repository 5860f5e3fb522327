// XString: byte-string storage, editing and the code-page conversions.
#include "XString.h"

#include "XCodePage.h"
#include "XException.h"

#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Every empty string that never held text points here, so the many empty
// fields of an export row cost no allocation. It is writable because data()
// hands out a writable pointer; only the terminator may be written to it.
char emptyBuffer[1] = {0};

// A null text counts as empty wherever a text is measured.
int lengthOf(const char* text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

// Returns an unsigned byte, so bytes from 0x80 up index the removal table and reach toupper and
// isspace without a negative value.
unsigned char byteAt(const char* text, int index) {
    return static_cast<unsigned char>(text[index]);
}

} // namespace

// Every member keeps this rule: capacity_ 0 means buffer_ is the shared emptyBuffer and is never
// freed; capacity_ above 0 means buffer_ is a malloc block of capacity_+1 bytes owned by this
// string.
XString::XString() : buffer_(emptyBuffer) {}

XString::XString(const XString& other) : buffer_(emptyBuffer) {
    assign(other.buffer_, other.length_);
}

// Leaves the source empty and usable, pointing at the shared buffer.
XString::XString(XString&& other) noexcept
    : buffer_(other.buffer_), length_(other.length_), capacity_(other.capacity_) {
    other.buffer_ = emptyBuffer;
    other.length_ = 0;
    other.capacity_ = 0;
}

XString::XString(const char* text) : buffer_(emptyBuffer) {
    assign(text, lengthOf(text));
}

XString::XString(const char* text, int length) : buffer_(emptyBuffer) {
    assign(text, length);
}

XString::XString(char c) : buffer_(emptyBuffer) {
    assign(&c, 1);
}

// 16 bytes hold any int, which needs at most 11 characters with its sign.
XString::XString(int value) : buffer_(emptyBuffer) {
    char text[16];
    assign(text, static_cast<int>(std::to_chars(text, text + sizeof text, value).ptr - text));
}

// 24 bytes hold any long long, which needs at most 20 characters with its sign.
XString::XString(long long value) : buffer_(emptyBuffer) {
    char text[24];
    assign(text, static_cast<int>(std::to_chars(text, text + sizeof text, value).ptr - text));
}

// Example: XString(3.14159, 2) gives "3.14".
XString::XString(double value, int decimals) : buffer_(emptyBuffer) {
    // printf takes a negative precision as none given, which means 6.
    if (decimals < 0)
        decimals = 6;
    // Fixed notation as printf writes it: enough room for any double with a
    // few hundred decimals; longer requests take the slow path.
    char text[400];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (written.ec == std::errc())
        assign(text, static_cast<int>(written.ptr - text));
    else
        *this = format("%.*f", decimals, value);
}

// Frees only an owned block, never the shared empty buffer.
XString::~XString() {
    if (capacity_ > 0)
        std::free(buffer_);
}

XString& XString::operator=(const XString& other) {
    if (this != &other)
        assign(other.buffer_, other.length_);
    return *this;
}

// Frees its own block before taking the other's, then leaves the other empty.
XString& XString::operator=(XString&& other) noexcept {
    if (this != &other) {
        if (capacity_ > 0)
            std::free(buffer_);
        buffer_ = other.buffer_;
        length_ = other.length_;
        capacity_ = other.capacity_;
        other.buffer_ = emptyBuffer;
        other.length_ = 0;
        other.capacity_ = 0;
    }
    return *this;
}

XString& XString::operator=(const char* text) {
    assign(text);
    return *this;
}

void XString::assign(const char* text) {
    if (length_ == 0 && lengthOf(text) == 0)
        return;
    assign(text, lengthOf(text));
}

// A null text or a length of zero or less clears the string but keeps any block for reuse. The
// range test includes the terminator position, so text from this string's own buffer is first
// copied; otherwise realloc in reserveExact could move or free the source. Growth here is exact,
// unlike append.
void XString::assign(const char* text, int length) {
    if (!text || length <= 0) {
        clear();
        return;
    }
    if (text >= buffer_ && text <= buffer_ + length_) {
        // Assigning a piece of ourselves: keep the source alive while copying.
        XString copy(text, length);
        *this = std::move(copy);
        return;
    }
    if (length > capacity_)
        reserveExact(length, "Failed to allocate memory.");
    std::memcpy(buffer_, text, length);
    buffer_[length] = '\0';
    length_ = length;
}

// Allocates n+1 bytes to make room for the terminator. A fresh malloc gets a terminator at [0],
// since the old content was the shared empty buffer; realloc keeps the old bytes. On failure the
// old block and capacity stay and XException is thrown with the failure text. length_ is left
// unchanged.
void XString::reserveExact(int n, const char* failure) {
    char* block = static_cast<char*>(capacity_ > 0 ? std::realloc(buffer_, size_t(n) + 1)
                                                   : std::malloc(size_t(n) + 1));
    if (!block)
        throw XException(failure);
    if (capacity_ == 0)
        block[0] = '\0';
    buffer_ = block;
    capacity_ = n;
}

// Example: capacity 0 grows to 16, then 24, 36 and 54. A request larger than that step takes
// exactly what is needed.
void XString::ensureRoom(int extra) {
    int needed = length_ + extra;
    if (needed <= capacity_)
        return;
    // Grow geometrically: per-field appends must stay linear over a row.
    int wanted = capacity_ < 16 ? 16 : capacity_ + capacity_ / 2;
    if (wanted < needed)
        wanted = needed;
    reserveExact(wanted, "Failed to reallocate memory.");
}

// Growing past capacity drops the old contents instead of reallocating them. Either way the first
// n+1 bytes become zero, leaving n NUL bytes for format and fromWide to write over. For n 0 on the
// shared buffer nothing is written.
void XString::resize(int n) {
    if (n < 0)
        n = 0;
    if (n > capacity_) {
        if (capacity_ > 0)
            std::free(buffer_);
        buffer_ = emptyBuffer;
        capacity_ = 0;
        length_ = 0;
        if (n > 0)
            reserveExact(n, "Failed to allocate memory.");
    }
    if (capacity_ > 0)
        std::memset(buffer_, 0, size_t(n) + 1);
    length_ = n;
}

// Unlike resize, keeps the existing bytes and zero-fills only the added part; shrinking only moves
// the terminator.
void XString::grow(int n) {
    if (n < 0)
        n = 0;
    if (n > capacity_)
        reserveExact(n, "Failed to reallocate memory.");
    if (n > length_)
        std::memset(buffer_ + length_, 0, size_t(n - length_));
    if (capacity_ > 0)
        buffer_[n] = '\0';
    length_ = n;
}

void XString::reserve(int n) {
    if (n > capacity_)
        reserveExact(n, "Failed to allocate memory.");
}

// Keeps the allocation and never writes to the shared buffer.
void XString::clear() {
    length_ = 0;
    if (capacity_ > 0)
        buffer_[0] = '\0';
}

// The length is compared first, so embedded NULs make this string unequal to any C text, whose
// length strlen cuts short.
bool XString::equals(const char* text) const {
    const int n = lengthOf(text);
    return n == length_ && std::memcmp(buffer_, text ? text : "", n) == 0;
}

// strcmp stops at the first NUL, so bytes after an embedded NUL are ignored.
int XString::compare(const char* text) const {
    return std::strcmp(buffer_, text ? text : "");
}

// The loop ends when the bytes differ or both reach the terminator at the same index; a - b gives
// the sign. Example: "abc" against "ABD" gives 'C' - 'D' = -1.
int XString::compareNoCase(const char* text) const {
    if (!text)
        text = "";
    for (int i = 0;; ++i) {
        int a = std::toupper(byteAt(buffer_, i));
        int b = std::toupper(byteAt(text, i));
        if (a != b || a == 0)
            return a - b;
    }
}

XString& XString::append(const char* text) {
    return append(text, lengthOf(text));
}

// The source is copied first only when it lies in this string's buffer and growth is needed,
// because ensureRoom's realloc may move the block under it.
XString& XString::append(const char* text, int length) {
    if (!text || length <= 0)
        return *this;
    if (text >= buffer_ && text <= buffer_ + length_ && capacity_ < length_ + length) {
        XString copy(text, length);
        return append(copy.buffer_, copy.length_);
    }
    ensureRoom(length);
    std::memcpy(buffer_ + length_, text, length);
    length_ += length;
    buffer_[length_] = '\0';
    return *this;
}

XString& XString::append(char c) {
    ensureRoom(1);
    buffer_[length_++] = c;
    buffer_[length_] = '\0';
    return *this;
}

// Reserves exactly two bytes more than the text, so none of the three appends reallocates.
XString XString::quoted() const {
    XString result;
    result.reserve(length_ + 2);
    result.append('"').append(*this).append('"');
    return result;
}

// A position past the end appends, since left then returns the whole text and mid returns an empty
// one.
XString& XString::insert(int position, const char* text) {
    if (position < 0)
        position = 0;
    XString result = left(position);
    result.append(text);
    result.append(mid(position));
    *this = std::move(result);
    return *this;
}

// A negative n gives an empty string; n at or past the length gives a full copy.
XString XString::left(int n) const {
    if (n >= length_)
        return *this;
    return XString(buffer_, n < 0 ? 0 : n);
}

XString XString::mid(int from) const {
    if (from >= length_)
        return XString();
    if (from < 0)
        from = 0;
    return XString(buffer_ + from, length_ - from);
}

// Example: "abcdef".mid(4, 10) clamps count to 2 and gives "ef"; mid(-3, 2) starts at 0 and gives
// "ab".
XString XString::mid(int from, int count) const {
    if (from >= length_ || count <= 0)
        return XString();
    if (from < 0)
        from = 0;
    if (count > length_ - from)
        count = length_ - from;
    return XString(buffer_ + from, count);
}

// With no ";" the result is the length, so left(findSemicolon()) yields the whole text.
int XString::findSemicolon() const {
    int at = indexOf(';');
    return at < 0 ? length_ : at;
}

// memchr searches the full length, including bytes after embedded NULs.
int XString::indexOf(char c, int from) const {
    if (from < 0)
        from = 0;
    if (from >= length_)
        return -1;
    const void* hit = std::memchr(buffer_ + from, c, size_t(length_ - from));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - buffer_) : -1;
}

// strstr stops at an embedded NUL. from equal to the length is allowed, so an empty text is found
// at from.
int XString::indexOf(const char* text, int from) const {
    if (from < 0)
        from = 0;
    if (from > length_ || !text)
        return -1;
    const char* hit = std::strstr(buffer_ + from, text);
    return hit ? static_cast<int>(hit - buffer_) : -1;
}

void XString::removeChars(const char* set) {
    if (!set || !*set || length_ == 0)
        return;
    // A text without any of the bytes (the usual case) is left without
    // building the table below.
    if (!set[1] && !std::memchr(buffer_, set[0], size_t(length_)) &&
        !std::memchr(buffer_, '\0', size_t(length_)))
        return;
    // A NUL byte inside the text goes too: strchr finds every set's terminator.
    bool removed[256] = {true};
    for (const char* p = set; *p; ++p)
        removed[static_cast<unsigned char>(*p)] = true;
    // First skips the leading run of kept bytes without copying, then compacts the rest in place.
    int out = 0;
    while (out < length_ && !removed[byteAt(buffer_, out)])
        ++out;
    for (int i = out; i < length_; ++i)
        if (!removed[byteAt(buffer_, i)])
            buffer_[out++] = buffer_[i];
    length_ = out;
    buffer_[length_] = '\0';
}

// lo and hi are inclusive byte values: removeCharRange(0, 31) drops every byte below a space. The
// early return keeps the shared empty buffer from being written.
void XString::removeCharRange(int lo, int hi) {
    if (length_ == 0)
        return;
    int out = 0;
    for (int i = 0; i < length_; ++i) {
        int code = byteAt(buffer_, i);
        if (code < lo || code > hi)
            buffer_[out++] = buffer_[i];
    }
    length_ = out;
    buffer_[length_] = '\0';
}

// strchr also matches the set's own terminator, so trailing NUL bytes are trimmed along with the
// set.
void XString::trimRight(const char* set) {
    if (!set || !*set)
        return;
    while (length_ > 0 && std::strchr(set, buffer_[length_ - 1]))
        --length_;
    if (capacity_ > 0)
        buffer_[length_] = '\0';
}

void XString::removeAll(const char* text) {
    const int n = lengthOf(text);
    if (n == 0)
        return;
    // Each removal can join two halves into a new occurrence, so the search
    // starts over on the shortened text.
    for (int at = indexOf(text); at >= 0; at = indexOf(text)) {
        // The +1 moves the terminator too. Example: removing "ab" from "aabb" leaves "ab", which
        // the next pass removes, giving "".
        std::memmove(buffer_ + at, buffer_ + at + n, size_t(length_ - at - n) + 1);
        length_ -= n;
    }
}

// std::toupper works byte by byte, so bytes above 0x7F change only as the current C locale allows.
void XString::makeUpper() {
    for (int i = 0; i < length_; ++i)
        buffer_[i] = static_cast<char>(std::toupper(byteAt(buffer_, i)));
}

void XString::makeLower() {
    for (int i = 0; i < length_; ++i)
        buffer_[i] = static_cast<char>(std::tolower(byteAt(buffer_, i)));
}

// Returns early when nothing is trimmed, which also covers the empty string and leaves the shared
// buffer unwritten.
void XString::trim() {
    int end = length_;
    while (end > 0 && std::isspace(byteAt(buffer_, end - 1)))
        --end;
    int start = 0;
    while (start < end && std::isspace(byteAt(buffer_, start)))
        ++start;
    if (start == 0 && end == length_)
        return;
    std::memmove(buffer_, buffer_ + start, size_t(end - start));
    length_ = end - start;
    buffer_[length_] = '\0';
}

XString XString::upper() const {
    XString copy(*this);
    copy.makeUpper();
    return copy;
}

XString XString::lower() const {
    XString copy(*this);
    copy.makeLower();
    return copy;
}

// An empty string counts as digits.
bool XString::isDigits() const {
    for (int i = 0; i < length_; ++i)
        if (!std::isdigit(byteAt(buffer_, i)))
            return false;
    return true;
}

// Allows digits and at most one "."; no sign or exponent. "", "." and "12." pass; "1.2.3" and "-1"
// fail.
bool XString::isNumber() const {
    int points = 0;
    for (int i = 0; i < length_; ++i) {
        if (buffer_[i] == '.') {
            if (++points > 1)
                return false;
        } else if (!std::isdigit(byteAt(buffer_, i))) {
            return false;
        }
    }
    return true;
}

std::u16string XString::toWide() const {
    return XCodePage::ansiToUtf16(buffer_, length_);
}

std::string XString::toUtf8() const {
    return XCodePage::ansiToUtf8(buffer_, length_);
}

// A negative count means text ends at a NUL. At the first unit of 0x80 or above, the bytes copied
// so far are dropped and the whole text goes through iconv in codePage, so the result has the
// converted length, not count.
XString XString::fromWide(const char16_t* text, int count, int codePage) {
    if (!text)
        return XString();
    if (count < 0) {
        count = 0;
        while (text[count])
            ++count;
    }
    // Plain ASCII is the same in every code page: copied straight into the
    // result without a trip through iconv or an intermediate string.
    XString result;
    if (count > 0) {
        result.resize(count);
        for (int i = 0; i < count; ++i) {
            if (text[i] >= 0x80) {
                std::string bytes =
                    XCodePage::utf16ToCodePage(text, count, XCodePage::iconvName(codePage).c_str());
                result.assign(bytes.data(), static_cast<int>(bytes.size()));
                return result;
            }
            result.buffer_[i] = static_cast<char>(text[i]);
        }
    }
    return result;
}

XString XString::fromWide(const std::u16string& text, int codePage) {
    return fromWide(text.data(), static_cast<int>(text.size()), codePage);
}

// A negative length means strlen. Only text holding a byte of 0x80 or above goes through
// utf8ToAnsi; pure ASCII is copied as it is.
XString XString::fromUtf8(const char* text, int length) {
    if (!text)
        return XString();
    if (length < 0)
        length = lengthOf(text);
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i)
        ascii = byteAt(text, i) < 0x80;
    if (ascii)
        return XString(text, length);
    std::string bytes = XCodePage::utf8ToAnsi(text, length);
    return XString(bytes.data(), static_cast<int>(bytes.size()));
}

// The first vsnprintf only measures, and it consumes args, so the second pass needs the va_copy.
// An empty result or an encoding error (n of 0 or less) gives an empty string. resize(n) supplies
// n+1 bytes, so the second call has room for its terminator.
XString XString::format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    XString result;
    if (n > 0) {
        result.resize(n);
        std::vsnprintf(result.data(), size_t(n) + 1, format, again);
    }
    va_end(again);
    return result;
}

// Compares every byte up to the shared length, so unlike compare, embedded NULs count.
bool operator==(const XString& a, const XString& b) {
    return a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), a.length()) == 0;
}

bool operator==(const XString& a, const char* b) {
    return a.equals(b);
}

// Reserving the sum first makes the result a single allocation.
XString operator+(const XString& a, const XString& b) {
    XString result;
    result.reserve(a.length() + b.length());
    result.append(a).append(b);
    return result;
}

XString operator+(const XString& a, const char* b) {
    XString result;
    result.reserve(a.length() + (b ? static_cast<int>(std::strlen(b)) : 0));
    result.append(a).append(b);
    return result;
}

// Starts from a and grows through append as needed, without reserving first.
XString operator+(const char* a, const XString& b) {
    XString result(a);
    result.append(b);
    return result;
}

XString operator+(const XString& a, char b) {
    XString result;
    result.reserve(a.length() + 1);
    result.append(a).append(b);
    return result;
}
