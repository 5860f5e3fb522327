// Unit tests of the text rules behind the value formatters.
#include "DataAccessText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Punctuation is dropped and the digits are counted. 7 digits give ddd-dddd and 10 give area code,
// space, ddd-dddd. 11 digits give a dashed "+1-" form; 12 to 14 give a "+" country code made of
// the digits beyond ten. 8 and 9 digits come back unchanged without error, while 6 or 15 digits,
// letters, or a short number with an extension come back unchanged with the error text. An
// extension after "ext" or "x" is appended as " x" and its digits.
TEST(DataAccessText, PhoneNumbersByDigitCount) {
    const struct {
        const char* input;
        const char* output;
        bool error;
    } cases[] = {
        {"", "", false},
        {"5551234", "555-1234", false},
        {"555-1234", "555-1234", false},
        {"12345678", "12345678", false},
        {"123456789", "123456789", false},
        {"(508) 555-1234", "508 555-1234", false},
        {"15085551234", "+1-508-555-1234", false},
        {"441234567890", "+44 123 456-7890", false},
        {"1234567891234", "+123 456 789-1234", false},
        {"12345678901234", "+1234 567 890-1234", false},
        {"508-555-1234 ext 12", "508 555-1234 x12", false},
        {"508-555-1234 Ext12", "508 555-1234 x12", false},
        {"508-555-1234x7", "508 555-1234 x7", false},
        {"ext 12", "12", false},
        {"123456", "123456", true},
        {"123456789012345", "123456789012345", true},
        {"555-CALL-NOW", "555-CALL-NOW", true},
        {"555 12 x9", "555 12 x9", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // FormatPhoneNumber leaves error empty on success; any text in it counts as a reported
        // failure.
        XString error;
        const XString result = DataAccessText::FormatPhoneNumber(c.input, error);
        EXPECT_EQ(std::string(result), c.output);
        EXPECT_EQ(!error.isEmpty(), c.error) << error.c_str();
        if (c.error) {
            EXPECT_EQ(std::string(error), std::string("Phone number: ") + c.input +
                                              ", cannot parse into right format.  This means "
                                              "that the phone number in your database is not in "
                                              "phone number format.");
        }
    }
}

// YesNoFlag gives "1" for 1, Y or yes and "0" for 0, N or No, in any letter case, and empty text
// for anything else.
TEST(DataAccessText, YesNoAnswersAndActivityWords) {
    const struct {
        const char* text;
        const char* flag;
    } answers[] = {{"", ""},     {"1", "1"},  {"0", "0"}, {"Y", "1"},    {"yes", "1"},
                   {"YES", "1"}, {"No", "0"}, {"n", "0"}, {"maybe", ""}, {"2", ""}};
    for (const auto& c : answers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(DataAccessText::YesNoFlag(c.text)), c.flag);
    }
    // ActivityWord lowercases "LUNCH" and "Enrollment" but leaves "Lunches" as given.
    EXPECT_EQ(std::string(DataAccessText::ActivityWord("LUNCH")), "lunch");
    EXPECT_EQ(std::string(DataAccessText::ActivityWord("Enrollment")), "enrollment");
    EXPECT_EQ(std::string(DataAccessText::ActivityWord("Lunches")), "Lunches");
    // Each tab, CR and LF becomes one space, so a CR LF pair becomes two.
    EXPECT_EQ(std::string(DataAccessText::WithoutLineBreaks("a\tb\r\nc")), "a b  c");
}

} // namespace
