// Unit tests of the UTF-8 / UTF-16 conversions of the database layer.
#include "AdoText.h"

#include <gtest/gtest.h>

namespace {

TEST(AdoText, RoundTripsEveryPlane) {
    const std::string texts[] = {"", "plain", "Müller", "€ 20", "😀 smile", "\xe4\xb8\xad"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AdoText::Utf16ToUtf8(AdoText::Utf8ToUtf16(text)), text);
    }
    EXPECT_EQ(AdoText::Utf8ToUtf16("😀"), std::u16string(u"\xD83D\xDE00"));
}

TEST(AdoText, InvalidSequencesBecomeReplacementCharacters) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a\xff"
         "b",
         u"a\xFFFD"
         "b"},
        {"\xc3", u"\xFFFD"},         // truncated at the end
        {"\xc0\xaf", u"\xFFFD"},     // overlong form of "/"
        {"\xed\xa0\x80", u"\xFFFD"}, // an encoded surrogate
        {"\xc3(", u"\xFFFD("},       // a lead byte without continuation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(AdoText::Utf8ToUtf16(c.utf8), c.utf16);
    }
    EXPECT_EQ(AdoText::Utf16ToUtf8(u"x\xD800y"), "x\xef\xbf\xbdy");
}

TEST(AdoText, AppendingKeepsWhatWasThere) {
    // The widest expansions: two units for four bytes, one unit for one bad byte.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"😀😀", u"\xD83D\xDE00\xD83D\xDE00"},
        {"\xff\xfe\x80", u"\xFFFD\xFFFD\xFFFD"},
        {"é\xf0\x9f\x98", u"é\xFFFD"}, // cut inside the last character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::u16string out = u"ab";
        AdoText::AppendUtf8ToUtf16(c.utf8, out);
        EXPECT_EQ(out, u"ab" + c.utf16);
    }
}

} // namespace
