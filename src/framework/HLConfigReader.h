// HLConfigReader: reads the school configurations of the importer's HLConfig.xml.
//
// The file is an XML document with the root "HLSchoolConfFile" and any number
// of "HLSchoolConf" elements anywhere below it; each carries one school's
// settings as attributes. check() reads the whole file once and decides
// whether it can be used; readConfigurations() then hands out the
// configurations in document order. Element and attribute names are compared
// without their namespace prefix. The file is streamed, never held whole in
// memory, so its size and nesting depth cost time, not memory or stack.
//
// Attribute values go to the host on TAB-separated lines, so a TAB, a line
// break or any other control character in a value (XML lets them in through
// character references such as "&#9;") is handed out as a space, the same
// thing XML does with such characters written literally.
#pragma once

#include <QDomElement>
#include <QFile>
#include <QString>
#include <functional>

class HLConfigReader {
public:
    enum Status {
        Ok,          //!< well-formed, with the root "HLSchoolConfFile"
        OpenFailed,  //!< no regular file of that name could be opened
        ParseFailed, //!< not well-formed XML; see errorLine/errorColumn/errorText
        WrongRoot    //!< well-formed, but the root element has another name
    };

    //! `fileName` must be an absolute path; a relative one is not opened.
    explicit HLConfigReader(const QString& fileName);

    //! Opens and reads the whole file (namespace processing on) and counts
    //! the configurations. Call once, before readConfigurations.
    Status check();

    //! Number of "HLSchoolConf" elements below the root, as of check().
    int count() const { return count_; }
    //! Position (1-based line, column) and text of the XML error after
    //! ParseFailed.
    qint64 errorLine() const { return errorLine_; }
    qint64 errorColumn() const { return errorColumn_; }
    QString errorText() const { return errorText_; }

    //! Reads the file again and calls `visit` once per configuration, in
    //! document order, with an element that carries the configuration's
    //! attributes (control characters replaced). At most count() calls are
    //! made. Returns false when the file could not be read to its end again
    //! (it changed after check()); the calls made until then stand.
    bool readConfigurations(const std::function<void(const QDomElement&)>& visit);

    //! `value` with every control character and line or paragraph separator
    //! replaced by a space.
    static QString settingValue(const QString& value);

private:
    QString fileName_;
    QFile file_;
    int count_ = 0;
    qint64 errorLine_ = 0;
    qint64 errorColumn_ = 0;
    QString errorText_;
};
