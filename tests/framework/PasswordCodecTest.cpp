// PasswordCodecTest: decoding of the host's password encoding.
#include "PasswordCodec.h"

#include <gtest/gtest.h>

namespace {

using PasswordCodec::decodePassword;
using PasswordCodec::encodePassword;

TEST(PasswordCodec, decodesNibblePairs) {
    struct Case {
        const char* encoded;
        QString plain;
    };
    // Alphabet indexes: K=0 v=1 7=2 #=3 b=4 T=5 2=6 m=7 %=8 W=9 r=10 (=11 z=12 8=13 H=14 x=15.
    const Case cases[] = {
        {"", ""},           {"2v", "a"}, // 6*16+1
        {"2v27", "ab"},                  // four characters give two
        {"#K", "0"},                     // 3*16+0
        {"xx", QChar(255)},              // highest code
        {"KK", QChar(0)},                // lowest code
        {"2v2", "a"},                    // a trailing odd character is ignored
        {"?v", "1"},                     // a foreign character counts as index 3: 3*16+1
        {"2?", "c"},                     // 6*16+3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(decodePassword(QString::fromLatin1(c.encoded)), c.plain);
    }
}

TEST(PasswordCodec, roundTripsEveryByte) {
    QString plain;
    for (int code = 0; code < 256; ++code)
        plain += QChar(code);
    const QString encoded = encodePassword(plain);
    EXPECT_EQ(encoded.size(), 512);
    EXPECT_EQ(decodePassword(encoded), plain);
    EXPECT_EQ(encodePassword(QString::fromLatin1("s3cr\xE9t")), "m###2#m7HWmb");
}

TEST(PasswordCodec, charactersAboveLatin1EncodeAsQuestionMark) {
    EXPECT_EQ(decodePassword(encodePassword(QString::fromUtf8("p€"))), "p?");
}

} // namespace
