// HostLine: host message lines with clean fields.
#include "HostLine.h"

namespace HostLine {

QString field(const QString& text) {
    QString clean = text;
    for (QChar& c : clean) {
        const char16_t u = c.unicode();
        // C0 controls (TAB, LF, CR among them), DEL and the C1 controls
        // (NEL among them), then the Unicode line and paragraph separators.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
    return clean;
}

QString format(const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u'\t';
        line += field(fields.at(i));
    }
    return line;
}

void writeFormatted(std::FILE* stream, const QString& line) {
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stream);
    std::fflush(stream);
}

void write(std::FILE* stream, const QStringList& fields) {
    writeFormatted(stream, format(fields));
}

} // namespace HostLine
