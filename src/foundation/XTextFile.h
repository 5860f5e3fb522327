// XTextFile: separated text fields written and read line by line.
//
// Every export file is an XTextFile with TAB as separator and no quotes:
// writeField puts the separator between fields (never after the last one)
// and writes the text exactly as given, endLine writes CR LF. Reading splits
// a line into fields at caller-chosen terminator characters, honours quoted
// runs (the quote characters are not kept) and counts line ends.
#pragma once

#include "XFile.h"
#include "XString.h"

class XTextFile : public XFile {
public:
    //! openQuotes[i] starts a quoted run that closeQuotes[i] ends; noQuote
    //! lists characters that do not start a quoted run inside a field.
    explicit XTextFile(char separator = '\t', const char* openQuotes = "",
                       const char* closeQuotes = "", const char* noQuote = "");

    //! XFile::open; opening for reading sets the line count to 0.
    void open(const XSpec& spec, int mode, bool buffered = false);

    //! The separator unless at the start of a line, then text unchanged.
    void writeField(const char* text);
    void writeField(const XString& text);
    void writeField(const char* text, int length);
    //! CR LF; the next field starts a new line.
    void endLine();

    //! Skips spaces (only the space); returns how many.
    int skipBlanks();
    //! Consumes a run of CR, LF and CR LF, counting each as one line end.
    int skipLineEnds();
    //! Skips the rest of the line (up to CR, LF or byte 0xFF) and its ends.
    int skipLine();
    //! Reads one field into text, up to one of terminators (consumed) or the
    //! line end (left for skipLineEnds). last receives the last character
    //! read. Leading spaces are skipped unless a space is a terminator.
    //! Returns false at the end of the file and when the line ends before
    //! the field starts. The first terminator met becomes the separator
    //! when none was set.
    bool readField(const char* terminators, XString& text, char& last);

    char separator() const { return separator_; }
    void setSeparator(char separator) { separator_ = separator; }
    int line() const { return line_; }
    bool atLineStart() const { return atLineStart_; }

private:
    char separator_;
    XString openQuotes_;
    XString closeQuotes_;
    XString noQuote_;
    int line_ = 1;
    bool atLineStart_ = true;
};
