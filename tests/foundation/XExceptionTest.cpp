// Tests of XException and raiseError: message formatting, codes, the length cut.
#include "XException.h"

#include <gtest/gtest.h>

#include <string>

TEST(XException, raiseErrorFormatsMessageAndCode) {
    try {
        // raiseError takes a code followed by a printf-style format and its arguments, and throws
        // instead of returning.
        raiseError(13, "Could not open file ( %d ): %s", 2, "/data/a.hef");
        FAIL() << "raiseError returned";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Could not open file ( 2 ): /data/a.hef");
        EXPECT_EQ(e.code(), 13);
    }
}

TEST(XException, raiseErrorCutsLongMessages) {
    const std::string longText(3000, 'x');
    try {
        raiseError(0, "Error writing to file: %s", longText.c_str());
        FAIL() << "raiseError returned";
    } catch (const XException& e) {
        // A 3000-character argument is cut so that what() holds 1023 characters, keeping the start
        // of the formatted text.
        EXPECT_EQ(std::string(e.what()).size(), 1023u);
        EXPECT_EQ(std::string(e.what()).rfind("Error writing to file: x", 0), 0u);
    }
}

TEST(XException, nullMessageIsEmptyAndCatchableAsStdException) {
    try {
        // A null message gives an empty what(). XException is caught here as a std::exception.
        throw XException(static_cast<const char*>(nullptr));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "");
    }
}
