// ODBCTableNames: which stored name a requested table name stands for.
#include "ODBCTableNames.h"
#include "XException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// StoredName matches names without regard to letter case. A name not listed, including one that
// differs by a digit, comes back as asked. When several stored names match, it throws an
// XException naming all of them in the order they were added.
TEST(ODBCTableNames, StoredNameIgnoresLetterCaseAndRefusesAmbiguity) {
    ODBCTableNames names;
    // IsRead stays false until the first Add. Count counts every stored spelling, so the three
    // Twin spellings count as three.
    EXPECT_FALSE(names.IsRead());
    for (const char* stored : {"student2027", "Guardian2027", "STUGRD2027", "Twin", "twin", "TWIN"})
        names.Add(stored);
    EXPECT_TRUE(names.IsRead());
    EXPECT_EQ(names.Count(), 6);

    const struct {
        const char* asked;
        const char* stored; // null: an error naming every twin
    } cases[] = {
        {"Student2027", "student2027"},
        {"student2027", "student2027"},
        {"GUARDIAN2027", "Guardian2027"},
        {"StuGrd2027", "STUGRD2027"},
        {"Locker2027", "Locker2027"}, // not listed: asked as given
        {"Student202", "Student202"},
        {"Student20271", "Student20271"},
        {"Twin", nullptr},
        {"tWIN", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        if (c.stored) {
            EXPECT_STREQ(names.StoredName(c.asked).c_str(), c.stored);
            continue;
        }
        try {
            names.StoredName(c.asked);
            ADD_FAILURE() << "no XException";
        } catch (const XException& e) {
            EXPECT_STREQ(e.what(),
                         (std::string("The tables Twin, twin and TWIN differ only in "
                                      "letter case, so the name ") +
                          c.asked + " does not tell them apart: rename or drop all but one")
                             .c_str());
        }
    }

    // After Clear, IsRead is false again and Twin is no longer ambiguous: it comes back unchanged.
    names.Clear();
    EXPECT_FALSE(names.IsRead());
    EXPECT_STREQ(names.StoredName("Twin").c_str(), "Twin");
}

} // namespace
