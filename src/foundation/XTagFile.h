// XTagFile: the small XML-like tag format of the bridge state file.
//
// A tag file is an XTextFile with the space as separator and the double
// quote as quote. Writing: openForWriting writes the root tag line, then the
// caller writes each element with writeTagStart, writeAttribute and its own
// closing text (such as "/>" and CR LF), and ends with writeEndTag. Values
// are written without escaping. Reading: openAndCheckRoot checks the first
// tag, then findNextTag and readAttribute walk the elements; closing tags
// and declarations ("<?...") are skipped with the rest of their line.
#pragma once

#include "XTextFile.h"

class XTagFile : public XTextFile {
public:
    XTagFile();

    //! Opens spec for reading. With an empty rootName returns true at once;
    //! otherwise whether the first tag is rootName (exact). A missing file
    //! gives false and is not created.
    bool openAndCheckRoot(const XSpec& spec, const char* rootName);
    //! The name of the next opening tag; false at the end of the file.
    bool findNextTag(XString& name);
    //! The next attribute of the current tag (quotes removed); false when
    //! the tag ends ("/" or ">" next).
    bool readAttribute(XString& name, XString& value);

    //! Replaces the file with one holding "<rootName>" CR LF.
    void openForWriting(const XSpec& spec, const char* rootName);
    //! "<" + name.
    void writeTagStart(const char* name);
    //! " " + name + "=\"" + value + "\"".
    void writeAttribute(const char* name, const char* value);
    //! "</" + name + ">" CR LF.
    void writeEndTag(const char* name);
};
