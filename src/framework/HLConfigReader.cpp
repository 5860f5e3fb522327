// HLConfigReader: two streaming passes over HLConfig.xml, one to check, one to hand out.
#include "HLConfigReader.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <climits>

namespace {

const QString rootName = "HLSchoolConfFile";
const QString confName = "HLSchoolConf";

} // namespace

HLConfigReader::HLConfigReader(const QString& fileName) : fileName_(fileName) {}

HLConfigReader::Status HLConfigReader::check() {
    // Only regular files: a FIFO or a device of that name would block the
    // open or never end.
    const QFileInfo info(fileName_);
    if (!QDir::isAbsolutePath(fileName_) || !info.isFile())
        return OpenFailed;
    // The file stays open after check() so that readConfigurations can rewind it instead of
    // opening the name again.
    file_.setFileName(fileName_);
    if (!file_.open(QIODevice::ReadOnly))
        return OpenFailed;

    QXmlStreamReader xml(&file_);
    xml.setNamespaceProcessing(true);
    // depth counts the elements currently open; at 0 the next start element is the root, so only
    // elements below it are counted as configurations.
    int depth = 0;
    bool rootMatches = false;
    count_ = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (depth == 0)
                rootMatches = xml.name() == rootName;
            else if (xml.name() == confName && count_ < INT_MAX)
                ++count_;
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A parse error also resets count_ to 0, so a later readConfigurations makes no calls.
    if (xml.hasError()) {
        errorLine_ = xml.lineNumber();
        errorColumn_ = xml.columnNumber();
        errorText_ = xml.errorString();
        count_ = 0;
        return ParseFailed;
    }
    if (!rootMatches) {
        count_ = 0;
        return WrongRoot;
    }
    return Ok;
}

bool HLConfigReader::readConfigurations(const std::function<void(const QDomElement&)>& visit) {
    if (!file_.isOpen() || !file_.seek(0))
        return false;

    // Each configuration is copied into a document of its own, which holds
    // only that element and its attributes.
    QXmlStreamReader xml(&file_);
    xml.setNamespaceProcessing(true);
    int depth = 0;
    int delivered = 0;
    // Stopping at count_ keeps the calls to what check() counted even if the file grew since;
    // delivered == count_ at the end shows the file did not shrink.
    while (!xml.atEnd() && delivered < count_) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Same rule as check(): only elements below the root count, matched by their local
            // name.
            if (depth > 0 && xml.name() == confName) {
                QDomDocument document;
                QDomElement element = document.createElement(confName);
                const QXmlStreamAttributes attributes = xml.attributes();
                // Attribute names are taken without prefix, and values pass through settingValue,
                // so a value written "a&#9;b" arrives as "a b".
                for (const QXmlStreamAttribute& attribute : attributes)
                    element.setAttribute(attribute.name().toString(),
                                         settingValue(attribute.value().toString()));
                document.appendChild(element);
                visit(element);
                ++delivered;
            }
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return !xml.hasError() && delivered == count_;
}

QString HLConfigReader::settingValue(const QString& value) {
    QString result = value;
    // Other_Control covers the C0 and C1 controls such as TAB, CR and LF; the line and paragraph
    // separators belong to other categories and are checked separately.
    for (QChar& c : result) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return result;
}
