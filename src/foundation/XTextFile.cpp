// XTextFile: field writing and the quote-aware field reader.
#include "XTextFile.h"

#include <cstring>

namespace {

bool isPrintable(int c) {
    return c == '\t' || (c >= 32 && c <= 254);
}

bool isIn(const char* set, int c) {
    return c > 0 && std::strchr(set, c) != nullptr;
}

} // namespace

XTextFile::XTextFile(char separator, const char* openQuotes, const char* closeQuotes,
                     const char* noQuote)
    : separator_(separator), openQuotes_(openQuotes), closeQuotes_(closeQuotes), noQuote_(noQuote) {
}

// The line count restarts only on reading, so a file reopened for writing keeps counting from
// where it was, and atLineStart_ is reset so the first field written gets no leading separator.
void XTextFile::open(const XSpec& spec, int mode, bool buffered) {
    XFile::open(spec, mode, buffered);
    atLineStart_ = true;
    if (mode & Read)
        line_ = 0;
}

void XTextFile::writeField(const char* text) {
    writeField(text, text ? static_cast<int>(std::strlen(text)) : 0);
}

void XTextFile::writeField(const XString& text) {
    writeField(text.c_str(), text.length());
}

// The separator goes before every field except the first of a line, so fields "a" and "b" followed
// by endLine give "a", TAB, "b", CR LF.
void XTextFile::writeField(const char* text, int length) {
    if (!atLineStart_)
        write(&separator_, 1);
    write(text, length);
    atLineStart_ = false;
}

void XTextFile::endLine() {
    write("\r\n", 2);
    atLineStart_ = true;
}

int XTextFile::skipBlanks() {
    int count = 0;
    while (peekChar() == ' ') {
        readChar();
        ++count;
    }
    return count;
}

int XTextFile::skipLineEnds() {
    int count = 0;
    for (;;) {
        const int c = peekChar();
        // CR LF is one line end, and a lone CR or LF is one each, so "\r\n\n" counts as 2.
        if (c == '\r') {
            readChar();
            if (peekChar() == '\n')
                readChar();
        } else if (c == '\n') {
            readChar();
        } else {
            break;
        }
        ++line_;
        ++count;
    }
    return count;
}

int XTextFile::skipLine() {
    // A negative peek means end of file; byte 0xFF also stops the skip, as it ends a line.
    for (int c = peekChar(); c >= 0 && c != '\r' && c != '\n' && c != 0xFF; c = peekChar())
        readChar();
    return skipLineEnds();
}

bool XTextFile::readField(const char* terminators, XString& text, char& last) {
    text.clear();
    if (!terminators)
        terminators = "";
    if (atEnd())
        return false;
    // When a space is a terminator, as in XTagFile's " />", leading spaces are not skipped, so a
    // space right away ends an empty field.
    if (!std::strchr(terminators, ' ')) {
        skipBlanks();
        if (atEnd())
            return false;
    }
    int c = readChar();
    if (c < 0)
        return false;
    last = static_cast<char>(c);
    // A terminator as the first character gives an empty field and true, and last tells the caller
    // which terminator it was.
    if (isIn(terminators, c)) {
        if (separator_ == 0)
            separator_ = last;
        return true;
    }
    // The line end is put back so that skipLineEnds counts it; findNextTag relies on this false
    // result to move on to the next line.
    if (c == '\r' || c == '\n') {
        unreadChar();
        return false;
    }
    // A quote character opens a run only at the field start or, later, when noQuote does not list
    // it; a non-printable first byte is dropped.
    int quote = -1; // index of the open quote of the current quoted run
    if (isPrintable(c)) {
        const int q = openQuotes_.indexOf(static_cast<char>(c));
        if (q >= 0)
            quote = q;
        else
            text.append(static_cast<char>(c));
    }
    while ((c = readChar()) >= 0) {
        last = static_cast<char>(c);
        if (c == '\r' || c == '\n') {
            unreadChar(); // the line end belongs to skipLineEnds
            break;
        }
        if (!isPrintable(c))
            continue;
        // Inside a run, terminators are kept as text and only closeQuotes at the same index ends
        // it, so with terminators " />" the input "a b" in quotes reads as a b; a line end still
        // ends the field.
        if (quote >= 0) {
            if (quote < closeQuotes_.length() &&
                c == static_cast<unsigned char>(closeQuotes_[quote]))
                quote = -1;
            else
                text.append(static_cast<char>(c));
            continue;
        }
        if (isIn(terminators, c))
            break;
        const int q = openQuotes_.indexOf(static_cast<char>(c));
        if (q >= 0 && !isIn(noQuote_.c_str(), c)) {
            quote = q;
            continue;
        }
        text.append(static_cast<char>(c));
    }
    // The separator is learned only when the field stopped at a terminator, since last holds CR or
    // LF after a line end.
    if (separator_ == 0 && isIn(terminators, static_cast<unsigned char>(last)))
        separator_ = last;
    return true;
}
