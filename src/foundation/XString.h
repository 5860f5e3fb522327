// XString: the 8-bit text type of the export side.
//
// An XString is a NUL-terminated byte string in the Windows-1252 code page,
// the code page of the import files and of the importer. It owns its bytes;
// copies duplicate them. Case operations and character tests are byte-wise
// and follow the C library in the "C" locale (ASCII letters only).
// Conversions to and from UTF-16 and UTF-8 go through iconv; a character
// that has no Windows-1252 byte becomes "?".
#pragma once

#include <string>

class XString {
public:
    //! Code page numbers accepted by fromWide: 0 is the 8-bit code page of
    //! the export side (Windows-1252), 65001 is UTF-8; any other number n is
    //! handed to iconv as "CPn".
    enum { AnsiCodePage = 0, Utf8CodePage = 65001 };

    XString();
    XString(const XString& other);
    XString(XString&& other) noexcept;
    //! A copy of a C string; a null pointer gives the empty string.
    XString(const char* text);
    //! The first length bytes of text (which may hold NUL bytes).
    XString(const char* text, int length);
    explicit XString(char c);
    explicit XString(int value);
    explicit XString(long long value);
    //! value printed with "%.<decimals>f".
    XString(double value, int decimals);
    virtual ~XString();

    XString& operator=(const XString& other);
    XString& operator=(XString&& other) noexcept;
    XString& operator=(const char* text);
    //! Replaces the contents; assigning "" to an empty string does nothing.
    void assign(const char* text);
    void assign(const char* text, int length);

    int length() const { return length_; }
    bool isEmpty() const { return length_ == 0; }
    const char* c_str() const { return buffer_; }
    operator const char*() const { return buffer_; }
    //! Writable bytes; valid for length() bytes plus the terminator.
    char* data() { return buffer_; }
    char operator[](int index) const { return buffer_[index]; }
    char& operator[](int index) { return buffer_[index]; }

    //! Drops the contents and makes room for n bytes: length n, all bytes
    //! NUL. Throws "Failed to allocate memory." when memory runs out.
    void resize(int n);
    //! Keeps the contents (cut to n bytes) and sets the length to n; new
    //! bytes are NUL. Throws "Failed to reallocate memory.".
    void grow(int n);
    //! Makes room for n bytes without changing the text.
    void reserve(int n);
    void clear();

    //! Exact byte comparisons with a C string (null counts as "").
    bool equals(const char* text) const;
    bool differs(const char* text) const { return !equals(text); }
    //! Byte difference at the first mismatch, as strcmp.
    int compare(const char* text) const;
    //! As compare, after toupper on both sides.
    int compareNoCase(const char* text) const;

    XString& append(const char* text);
    XString& append(const char* text, int length);
    XString& append(const XString& text) { return append(text.buffer_, text.length_); }
    XString& append(char c);
    XString& operator+=(const char* text) { return append(text); }
    XString& operator+=(const XString& text) { return append(text); }
    XString& operator+=(char c) { return append(c); }

    //! The text between two double quotes.
    XString quoted() const;
    //! left(position) + text + mid(position).
    XString& insert(int position, const char* text);

    //! The first n bytes (the whole string when n >= length).
    XString left(int n) const;
    //! The bytes from position from on (empty when from >= length).
    XString mid(int from) const;
    //! At most count bytes from position from.
    XString mid(int from, int count) const;
    //! Position of the first ";", length() when there is none.
    int findSemicolon() const;
    //! Position of the first c at or after from, -1 when there is none.
    int indexOf(char c, int from = 0) const;
    //! Position of the first occurrence of text at or after from, -1 when none.
    int indexOf(const char* text, int from = 0) const;

    //! Removes every byte found in set.
    void removeChars(const char* set);
    //! Removes every byte whose code lies in [lo, hi] (codes 0-255).
    void removeCharRange(int lo, int hi);
    //! Removes trailing bytes found in set.
    void trimRight(const char* set);
    //! Removes every occurrence of text, searching the shortened text again
    //! from the start after each removal.
    void removeAll(const char* text);
    void makeUpper();
    void makeLower();
    //! Removes leading and trailing white space (isspace).
    void trim();

    XString upper() const;
    XString lower() const;

    //! True when every byte is a digit (the empty string passes).
    bool isDigits() const;
    //! Digits with at most one ".".
    bool isNumber() const;

    //! UTF-16 form of the Windows-1252 text. Throws "XString::WinToWChar
    //! error" with errno when iconv cannot be used.
    std::u16string toWide() const;
    //! UTF-8 form of the Windows-1252 text.
    std::string toUtf8() const;
    //! 8-bit text from UTF-16 (count -1: up to the first NUL). Characters
    //! the code page cannot hold become "?".
    static XString fromWide(const char16_t* text, int count = -1, int codePage = AnsiCodePage);
    static XString fromWide(const std::u16string& text, int codePage = AnsiCodePage);
    //! Windows-1252 text from UTF-8 (length -1: up to the first NUL);
    //! unmappable characters and invalid bytes become "?".
    static XString fromUtf8(const char* text, int length = -1);
    //! printf-style formatting; no length limit.
    static XString format(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    void reserveExact(int n, const char* failure);
    void ensureRoom(int extra);

    char* buffer_;
    int length_ = 0;
    int capacity_ = 0; // bytes owned excluding the terminator; 0 = shared empty buffer
};

bool operator==(const XString& a, const XString& b);
bool operator==(const XString& a, const char* b);
inline bool operator==(const char* a, const XString& b) {
    return b == a;
}
inline bool operator!=(const XString& a, const XString& b) {
    return !(a == b);
}
inline bool operator!=(const XString& a, const char* b) {
    return !(a == b);
}
inline bool operator!=(const char* a, const XString& b) {
    return !(b == a);
}
//! Byte order, as strcmp (for sorted containers).
inline bool operator<(const XString& a, const XString& b) {
    return a.compare(b.c_str()) < 0;
}

XString operator+(const XString& a, const XString& b);
XString operator+(const XString& a, const char* b);
XString operator+(const char* a, const XString& b);
XString operator+(const XString& a, char b);
