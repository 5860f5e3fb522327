// LookupTable: byte order of keys, equal keys, exact look-up.
#include "LookupTable.h"

#include <gtest/gtest.h>

TEST(LookupTable, KeepsKeysInByteOrderWithEqualKeysInInsertionOrder) {
    LookupTable table;
    table.Add("2", "two");
    table.Add("b", "lower");
    table.Add("10", "ten");
    table.Add("B", "upper");
    table.Add("1", "first one");
    table.Add("1", "second one");

    // Text order, not numeric: "10" before "2"; upper case before lower.
    const char* keys[] = {"1", "1", "10", "2", "B", "b"};
    ASSERT_EQ(table.Count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(table.At(i)->key, keys[i]) << i;
    EXPECT_EQ(table.At(0)->value, "first one");
    EXPECT_EQ(table.At(1)->value, "second one");
    // Of equal keys the first one added answers.
    EXPECT_EQ(table.Find("1")->value, "first one");
}

TEST(LookupTable, MatchesKeysExactlyAndFallsBackToTheKey) {
    LookupTable table;
    table.Add("M", "Mother");
    table.Add("F", "Father");

    EXPECT_EQ(table.ValueOr("M"), "Mother");
    // Case, blanks and prefixes do not match.
    EXPECT_EQ(table.ValueOr("m"), "m");
    EXPECT_EQ(table.ValueOr("M "), "M ");
    EXPECT_EQ(table.ValueOr(""), "");
    EXPECT_FALSE(table.Contains("Mo"));
    EXPECT_TRUE(table.Contains("F"));

    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.ValueOr("M"), "M");
}
