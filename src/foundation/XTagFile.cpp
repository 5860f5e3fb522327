// XTagFile: reading and writing the tag format of the bridge state file.
#include "XTagFile.h"

XTagFile::XTagFile() : XTextFile(' ', "\"", "\"", "") {}

bool XTagFile::openAndCheckRoot(const XSpec& spec, const char* rootName) {
    // Opening for reading would create a missing file; a reader must not
    // leave an empty state file behind.
    if (!spec.exists())
        return false;
    open(spec, Read, true);
    if (!rootName || !*rootName)
        return true;
    XString name;
    if (!findNextTag(name))
        return false;
    skipLine();
    return name.equals(rootName);
}

bool XTagFile::findNextTag(XString& name) {
    XString skipped;
    char last = 0;
    for (;;) {
        if (!readField("<", skipped, last)) {
            if (atEnd())
                return false;
            skipLineEnds(); // a tag on a later line
            continue;
        }
        if (last != '<')
            continue; // the line ended before a tag started
        const int next = peekChar();
        if (next == '/' || next == '?') {
            skipLine(); // a closing tag or a declaration
            continue;
        }
        return readField(" >", name, last);
    }
}

bool XTagFile::readAttribute(XString& name, XString& value) {
    const int next = peekChar();
    if (next == '/' || next == '>' || next < 0)
        return false;
    char last = 0;
    if (!readField("=", name, last))
        return false;
    return readField(" />", value, last);
}

void XTagFile::openForWriting(const XSpec& spec, const char* rootName) {
    open(spec, Write);
    writeText("<");
    writeText(rootName);
    writeText(">\r\n");
}

void XTagFile::writeTagStart(const char* name) {
    writeText("<");
    writeText(name);
}

void XTagFile::writeAttribute(const char* name, const char* value) {
    writeText(" ");
    writeText(name);
    writeText("=\"");
    writeText(value);
    writeText("\"");
}

void XTagFile::writeEndTag(const char* name) {
    writeText("</");
    writeText(name);
    writeText(">\r\n");
}
