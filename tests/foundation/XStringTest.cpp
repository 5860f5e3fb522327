// Tests of XString: pieces, in-place editing, comparisons, numbers and code pages.
#include "XString.h"

#include "XException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

// Checks XString construction, number formatting, pieces, in-place edits, comparisons, storage and
// Windows-1252 conversions. Number text is held to what printf writes: first with fixed cases,
// then with 20000 seeded random doubles compared against XString::format at random decimal counts.
// Edit cases run from a table of functions, and each is checked for both its resulting text and
// its stored length.
TEST(XString, constructionFromValues) {
    EXPECT_STREQ(XString(static_cast<const char*>(nullptr)).c_str(), "");
    EXPECT_STREQ(XString('x').c_str(), "x");
    EXPECT_STREQ(XString(-42).c_str(), "-42");
    // 9007199254740993 is 2^53 + 1, which no double holds exactly, so the long long value must be
    // written without passing through double.
    EXPECT_STREQ(XString(9007199254740993LL).c_str(), "9007199254740993");
    EXPECT_STREQ(XString(2.345, 2).c_str(), "2.35");
    EXPECT_STREQ(XString(2.0, 0).c_str(), "2");
    // The length-taking constructor keeps the embedded NUL and counts 3 bytes.
    EXPECT_EQ(XString("a\0b", 3).length(), 3);
}

TEST(XString, numbersAreWrittenAsPrintfWritesThem) {
    struct Case {
        const char* name;
        XString text;
        const char* expected;
    };
    const Case cases[] = {
        {"int zero", XString(0), "0"},
        {"int max", XString(std::numeric_limits<int>::max()), "2147483647"},
        {"int min", XString(std::numeric_limits<int>::min()), "-2147483648"},
        {"int64 min", XString(std::numeric_limits<long long>::min()), "-9223372036854775808"},
        {"int64 max", XString(std::numeric_limits<long long>::max()), "9223372036854775807"},
        {"half rounds to even at 0 decimals", XString(2.5, 0), "2"},
        {"odd half rounds up", XString(3.5, 0), "4"},
        {"binary value below the half", XString(2.675, 2), "2.67"},
        {"negative rounding to zero keeps its sign", XString(-0.001, 2), "-0.00"},
        {"negative zero", XString(-0.0, 1), "-0.0"},
        {"padding decimals", XString(-12.5, 4), "-12.5000"},
        {"negative decimals mean 6", XString(1.25, -1), "1.250000"},
        {"largest double", XString(std::numeric_limits<double>::max(), 0),
         "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
         "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
         "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
         "168738177180919299881250404026184124858368"},
        {"infinity", XString(-std::numeric_limits<double>::infinity(), 2), "-inf"},
        {"not a number", XString(std::numeric_limits<double>::quiet_NaN(), 2), "nan"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.text.c_str(), c.expected) << c.name;

    // Decimals beyond the room of the fast path, and values of every size
    // against the C library's own formatting.
    EXPECT_EQ(XString(0.1, 500).length(), 502);
    EXPECT_EQ(XString(std::numeric_limits<double>::max(), 100),
              XString::format("%.100f", std::numeric_limits<double>::max()));
    // The fixed seed makes every run test the same values, so any failure repeats.
    std::mt19937_64 random(17);
    for (int i = 0; i < 20000; ++i) {
        double value;
        const std::uint64_t bits = random();
        // Random bits reread as a double reach every exponent and sign.
        std::memcpy(&value, &bits, sizeof value);
        const int decimals = static_cast<int>(random() % 8);
        // Infinities, NaNs and values above 1e30 are replaced by the same bits read as an integer
        // and divided by 1e4, which keeps the check on finite, moderate values.
        if (!std::isfinite(value) || std::fabs(value) > 1e30)
            value = static_cast<double>(static_cast<std::int64_t>(bits)) / 1e4;
        ASSERT_EQ(XString(value, decimals), XString::format("%.*f", decimals, value))
            << bits << " with " << decimals;
    }
}

TEST(XString, piecesAndPositions) {
    const XString abc("abc");
    // left and mid clamp to the text: asking for too many characters gives all there is, and a
    // start at or past the end gives "".
    EXPECT_EQ(abc.left(10), "abc");
    EXPECT_EQ(abc.left(2), "ab");
    EXPECT_EQ(abc.left(0), "");
    EXPECT_EQ(abc.mid(5), "");
    EXPECT_EQ(abc.mid(3), "");
    EXPECT_EQ(abc.mid(1), "bc");
    EXPECT_EQ(abc.mid(1, 1), "b");
    // With no semicolon, findSemicolon returns the length, 3 here.
    EXPECT_EQ(abc.findSemicolon(), 3);
    EXPECT_EQ(XString("a;b;c").findSemicolon(), 1);
    EXPECT_EQ(abc.quoted(), "\"abc\"");
    XString s("abef");
    s.insert(2, "cd");
    EXPECT_EQ(s, "abcdef");
    // An insert position past the end appends.
    s.insert(99, "!");
    EXPECT_EQ(s, "abcdef!");
}

TEST(XString, inPlaceEditing) {
    struct Case {
        const char* name;
        const char* input;
        void (*edit)(XString&);
        const char* expected;
    } cases[] = {
        {"removeAll rescans after each removal", "aabbab", [](XString& s) { s.removeAll("ab"); },
         ""},
        {"removeAll keeps unrelated text", "xabyabz", [](XString& s) { s.removeAll("ab"); }, "xyz"},
        {"removeChars", "a-b_c-", [](XString& s) { s.removeChars("-_"); }, "abc"},
        {"removeChars of 8-bit bytes", "\xe9\tx\xe9", [](XString& s) { s.removeChars("\xe9"); },
         "\tx"},
        {"removeChars with nothing to remove", "abc", [](XString& s) { s.removeChars("\t"); },
         "abc"},
        {"removeCharRange drops control bytes",
         "a\tb\x01"
         "c\x1f",
         [](XString& s) { s.removeCharRange(0, 31); }, "abc"},
        {"removeCharRange high bytes", "caf\xe9", [](XString& s) { s.removeCharRange(128, 255); },
         "caf"},
        {"trimRight", "12.500", [](XString& s) { s.trimRight("0"); }, "12.5"},
        {"trimRight to empty", "000", [](XString& s) { s.trimRight("0"); }, ""},
        {"trim", " \t a b \r\n", [](XString& s) { s.trim(); }, "a b"},
        {"trim all blank", "   ", [](XString& s) { s.trim(); }, ""},
        {"makeUpper leaves 8-bit bytes", "ab\xe9z", [](XString& s) { s.makeUpper(); }, "AB\xe9Z"},
    };
    // In the first case "aabbab" loses "ab" at index 1 and becomes "abab", then "ab", then "",
    // which shows that removeAll searches again after each removal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XString s(c.input);
        c.edit(s);
        EXPECT_STREQ(s.c_str(), c.expected);
        // Comparing the length as well catches an edit that moves the terminator without updating
        // the stored length.
        EXPECT_EQ(s.length(), static_cast<int>(std::string(c.expected).size()));
    }
}

TEST(XString, removeCharsAlsoDropsNulBytes) {
    // The NUL at index 1 is dropped too, although only the tab was asked for.
    XString text("a\0b\tc", 5);
    text.removeChars("\t");
    EXPECT_EQ(std::string(text.c_str(), text.length()), "abc");
}

TEST(XString, comparisons) {
    const XString abc("abc");
    EXPECT_TRUE(abc.equals("abc"));
    EXPECT_TRUE(abc.differs("abcd"));
    // A non-empty text differs from null, while an empty one equals it.
    EXPECT_TRUE(abc.differs(nullptr));
    EXPECT_TRUE(XString().equals(nullptr));
    EXPECT_LT(abc.compare("abd"), 0);
    EXPECT_GT(abc.compare("ab"), 0);
    EXPECT_EQ(abc.compareNoCase("ABC"), 0);
    EXPECT_LT(abc.compareNoCase("ABD"), 0);
    // Byte order treats 8-bit text as above ASCII, as strcmp does.
    EXPECT_LT(XString("z").compare("\xe9"), 0);
    // Comparison uses the stored length, so the bytes after an embedded NUL count.
    EXPECT_NE(XString("a\0b", 3), XString("a"));
}

TEST(XString, digitTests) {
    struct Case {
        const char* text;
        bool digits;
        bool number;
    } cases[] = {{"", true, true},        {"0123", true, true}, {"12.5", false, true},
                 {"1.2.3", false, false}, {".", false, true},   {"-1", false, false},
                 {"1 ", false, false}};
    // The empty text passes both tests; isNumber allows dots but no sign, no second dot and no
    // blank.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XString(c.text).isDigits(), c.digits);
        EXPECT_EQ(XString(c.text).isNumber(), c.number);
    }
}

TEST(XString, storageOperations) {
    XString s("hello");
    // grow(8) sets the length to 8 while c_str still reads "hello"; growing to 2 cuts the text to
    // "he".
    s.grow(8);
    EXPECT_EQ(s.length(), 8);
    EXPECT_STREQ(s.c_str(), "hello");
    s.grow(2);
    EXPECT_EQ(s, "he");
    // After resize(3) the first byte reads as NUL, so resize does not keep "he".
    s.resize(3);
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(s[0], '\0');
    s.data()[0] = 'x';
    EXPECT_EQ(s[0], 'x');
}

TEST(XString, appendingManyFieldsKeepsEveryByte) {
    XString row;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        // 5000 fields force many reallocations, and the expected text is built alongside in a
        // std::string.
        row.append(XString(i)).append('\t');
        expected += std::to_string(i) + "\t";
    }
    row += row.left(10); // a piece of itself
    expected += expected.substr(0, 10);
    EXPECT_EQ(std::string(row.c_str(), row.length()), expected);
    EXPECT_EQ(XString("a") + "b" + XString("c") + 'd', "abcd");
    EXPECT_EQ("x" + XString("y"), "xy");
}

TEST(XString, codePageConversions) {
    // Windows-1252 bytes and their Unicode characters, including the 0x80-0x9F
    // block where the code page differs from Latin-1.
    const char ansi[] = "A\xe9\x80\x93\x9d\xff";
    const std::u16string wide = u"A\u00e9\u20ac\u201c\u009d\u00ff";
    // 0x80 and 0x93 map to € and “ in the 0x80-0x9F block, while 0x9D, which the code page leaves
    // undefined, maps to U+009D and still round-trips.
    EXPECT_EQ(XString(ansi).toWide(), wide);
    EXPECT_EQ(XString::fromWide(wide), ansi);
    EXPECT_EQ(XString::fromUtf8(XString(ansi).toUtf8().c_str()), ansi);
    EXPECT_EQ(XString(ansi).toUtf8(), "A\u00e9\u20ac\u201c\u009d\u00ff");
    // € exists in the code page as 0x80; the CJK character does not and becomes "?".
    EXPECT_EQ(XString::fromUtf8("caf\u00e9 \u20ac \u4e2d"), "caf\xe9 \x80 ?");
    // Characters outside the code page and broken input become "?".
    EXPECT_EQ(XString::fromWide(u"a\U0001F600b"), "a?b");
    EXPECT_EQ(XString::fromWide(u"a\xd800"
                                u"b"),
              "a?b");
    // 0xFF is never valid UTF-8 and 0xC3 at the end lacks its continuation byte; each becomes one
    // "?".
    EXPECT_EQ(XString::fromUtf8("a\xff"
                                "b\xc3"),
              "a?b?");
    // A count of 2 converts only the first two units.
    EXPECT_EQ(XString::fromWide(u"abc\u00e9", 2), "ab");
    // A count of -1 takes the text up to its terminator, and the UTF-8 code page yields é as C3
    // A9.
    EXPECT_EQ(XString::fromWide(u"\u00e9", -1, XString::Utf8CodePage), "\xc3\xa9");
    EXPECT_EQ(XString::fromWide(nullptr), "");
}
