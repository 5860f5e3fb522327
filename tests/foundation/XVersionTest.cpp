// Tests of XVersion: parsing with atoi rules, field masks and the dotted text.
#include "XVersion.h"

#include <gtest/gtest.h>

TEST(XVersion, parseAndFormat) {
    struct Case {
        const char* text;
        int major, minor, build, revision;
        const char* formatted;
    } cases[] = {
        {"1.0.8.6", 1, 0, 8, 6, "1.0.8.6"},
        {"", 0, 0, 0, 0, "0.0.0.0"},
        {"7.5.0", 7, 5, 0, 0, "7.5.0.0"},
        {"7.5", 7, 5, 0, 0, "7.5.0.0"},
        {"1.40.0.0", 1, 8, 0, 0, "1.8.0.0"},     // minor keeps its low 5 bits
        {"1.2.64.65536", 1, 2, 0, 0, "1.2.0.0"}, // build 6 bits, revision 16 bits
        {"31.31.63.65535", 31, 31, 63, 65535, "31.31.63.65535"},
        {"33.0.0.0", 1, 0, 0, 0, "1.0.0.0"},  // major bits beyond 5 are lost
        {"2.1b.3x.4", 2, 1, 3, 4, "2.1.3.4"}, // atoi stops at the first non-digit
        {"1.2.3.4.5", 1, 2, 3, 4, "1.2.3.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const XVersion version(c.text);
        EXPECT_EQ(version.majorNumber(), c.major);
        EXPECT_EQ(version.minorNumber(), c.minor);
        EXPECT_EQ(version.buildNumber(), c.build);
        EXPECT_EQ(version.revisionNumber(), c.revision);
        EXPECT_STREQ(version.format().c_str(), c.formatted);
        EXPECT_EQ(XVersion::parse(c.formatted), version.value());
    }
    EXPECT_EQ(XVersion::parse("1.0.0.0"), 1u << 27);
    EXPECT_EQ(XVersion::parse(nullptr), 0u);
    EXPECT_LT(XVersion("1.9.0.0"), XVersion("2.0.0.0"));
}
