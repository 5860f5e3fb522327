// Tests of XVector: sorted insertion order, bisection, growth and shrinking.
#include "XVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Checks XVector, which holds pointers to items: sorted insertion through a compare function,
// binary search, growth by a fixed step, and removal. The items live in a separate pool or on the
// stack so that the vector only points at them, except where deleteAll frees items made with new.
// Item's serial records insertion order, so the placement of equal values can be checked.
struct Item {
    int value;
    int serial;
};

// The sign of the subtraction gives the sort order; the test values are small, so it cannot
// overflow.
int compareValues(const Item* a, const Item* b) {
    return a->value - b->value;
}

struct Pair {
    XString key;
    XString value;
};

} // namespace

TEST(XVector, sortedAddPlacesEqualItemsAfterTheRun) {
    std::vector<std::unique_ptr<Item>> pool;
    XVector<Item> vector(2, compareValues);
    const int values[] = {3, 1, 2, 2, 5, 1, 2, 4, 3};
    for (int i = 0; i < 9; ++i) {
        pool.push_back(std::make_unique<Item>(Item{values[i], i}));
        vector.add(pool.back().get());
    }
    // The values sort as 1 (serials 1, 5), 2 (2, 3, 6), 3 (0, 8), 4 (7) and 5 (4), so equal values
    // keep their insertion order.
    const int expectedSerials[] = {1, 5, 2, 3, 6, 0, 8, 7, 4};
    ASSERT_EQ(vector.count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(vector[i]->serial, expectedSerials[i]) << "slot " << i;
}

TEST(XVector, bisectAndFind) {
    std::vector<std::unique_ptr<Item>> pool;
    XVector<Item> vector(5, compareValues);
    for (int v : {10, 20, 30, 40}) {
        pool.push_back(std::make_unique<Item>(Item{v, 0}));
        vector.add(pool.back().get());
    }
    struct Case {
        int value;
        bool found;
        int index;
    } cases[] = {{10, true, 0}, {40, true, 3}, {30, true, 2}, {25, false, -1}, {5, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Item probe{c.value, 0};
        int index = 99;
        EXPECT_EQ(vector.find(&probe, index), c.found);
        // A miss reports index -1, not the slot where the value would go.
        EXPECT_EQ(index, c.index);
        Item* hit = vector.bisect(&probe, index);
        EXPECT_EQ(hit != nullptr, c.found);
        if (hit) {
            EXPECT_EQ(hit->value, c.value);
        }
    }
    XVector<Item> empty(5, compareValues);
    Item probe{1, 0};
    int index = 0;
    EXPECT_EQ(empty.bisect(&probe, index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST(XVector, unsortedFindUsesPointerIdentity) {
    Item a{1, 0}, b{1, 1};
    XVector<Item> vector;
    vector.append(&a);
    int index = -2;
    // With no compare function, find matches pointers, so b is not found even though it has a's
    // value.
    EXPECT_FALSE(vector.find(&b, index));
    EXPECT_EQ(index, -1);
    vector.insertAt(&b, 0);
    EXPECT_TRUE(vector.find(&b, index));
    EXPECT_EQ(index, 0);
    vector.insertAt(&b, 50); // past the end appends
    EXPECT_EQ(vector.count(), 3);
    EXPECT_EQ(vector[2], &b);
}

TEST(XVector, capacityGrowsAndShrinksByTheStep) {
    Item item{0, 0};
    XVector<Item> vector(3);
    for (int i = 0; i < 7; ++i)
        vector.append(&item);
    // Capacity grows in steps of 3, so 7 items need 9 slots.
    EXPECT_EQ(vector.capacity(), 9);
    vector.removeAt(0); // 6 = 9 - 3: shrinks
    // Falling to 6 items, a full step below 9, drops the capacity to 6; at 5 items it stays, and
    // an index past the end removes nothing.
    EXPECT_EQ(vector.capacity(), 6);
    vector.removeAt(5);
    EXPECT_EQ(vector.capacity(), 6);
    vector.removeAt(99);
    EXPECT_EQ(vector.count(), 5);
}

TEST(XVector, removeAtShiftsTheTail) {
    Item items[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    XVector<Item> vector(2);
    for (Item& i : items)
        vector.append(&i);
    vector.removeAt(1);
    ASSERT_EQ(vector.count(), 3);
    EXPECT_EQ(vector[0]->value, 0);
    EXPECT_EQ(vector[1]->value, 2);
    EXPECT_EQ(vector[2]->value, 3);
}

TEST(XVector, findByKeyAndDeleteAll) {
    XVector<Pair> pairs(5);
    pairs.append(new Pair{"001", "North"});
    pairs.append(new Pair{"002", "South"});
    pairs.append(new Pair{"002", "Second"});
    ASSERT_NE(pairs.findByKey("002"), nullptr);
    // findByKey returns the first match in order, so the duplicate "002" gives South, and a prefix
    // matches nothing.
    EXPECT_EQ(pairs.findByKey("002")->value, "South");
    EXPECT_EQ(pairs.findByKey("00"), nullptr);
    pairs.deleteAll(); // leak-checked under the sanitizer build
    EXPECT_EQ(pairs.count(), 0);
    // deleteAll also frees the slot storage, leaving capacity 0.
    EXPECT_EQ(pairs.capacity(), 0);

    XVector<XString> names(
        5, [](const XString* a, const XString* b) { return a->compare(b->c_str()); });
    names.add(new XString("b"));
    names.add(new XString("a"));
    EXPECT_EQ(*names[0], "a");
    // For XString items, findByKey compares the string itself.
    EXPECT_EQ(names.findByKey("b"), names[1]);
    names.deleteAll();
}
