// PasswordCodec: nibble-pair encoding of password parameter values.
#include "PasswordCodec.h"

namespace PasswordCodec {

namespace {

int nibbleIndex(QChar c) {
    const QString alphabet = QString::fromLatin1(kAlphabet);
    const qsizetype index = alphabet.indexOf(c);
    // The host's decoder has always treated a foreign character as index 3.
    return index < 0 ? 3 : int(index);
}

} // namespace

QString decodePassword(const QString& encoded) {
    QString plain;
    for (qsizetype i = 0; i + 1 < encoded.size(); i += 2) {
        const int high = nibbleIndex(encoded.at(i));
        const int low = nibbleIndex(encoded.at(i + 1));
        plain += QChar(high * 16 + (low & 15));
    }
    return plain;
}

QString encodePassword(const QString& plain) {
    QString encoded;
    for (QChar c : plain) {
        const int code = c.unicode() > 255 ? '?' : c.unicode();
        encoded += QChar::fromLatin1(kAlphabet[code / 16]);
        encoded += QChar::fromLatin1(kAlphabet[code % 16]);
    }
    return encoded;
}

} // namespace PasswordCodec
