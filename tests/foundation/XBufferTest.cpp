// Tests of XBuffer: rounding to the growth step, keeping contents, copies.
#include "XBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

// Every nonzero length is rounded up to the next multiple of 50 for the capacity. For example, 51
// needs two steps and gets 100. Length 0 keeps capacity 0.
TEST(XBuffer, capacityFollowsTheFiftyByteStep) {
    struct Case {
        int length;
        int capacity;
    } cases[] = {{0, 0}, {1, 50}, {49, 50}, {50, 50}, {51, 100}, {101, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        XBuffer buffer;
        buffer.setLength(c.length);
        EXPECT_EQ(buffer.length(), c.length);
        EXPECT_EQ(buffer.capacity(), c.capacity);
    }
}

TEST(XBuffer, resizeKeepsContentsWhileGrowingAndShrinking) {
    XBuffer buffer("abcdefghij", 10);
    buffer.resize(120);
    // Growing to 120 rounds the capacity up to 150. The ten original bytes must survive the move,
    // and the new tail, checked at index 119, is expected to be zero.
    EXPECT_EQ(buffer.capacity(), 150);
    EXPECT_EQ(std::memcmp(buffer.data(), "abcdefghij", 10), 0);
    EXPECT_EQ(buffer.data()[119], 0);
    buffer.resize(60); // a whole step below the capacity: shrinks
    EXPECT_EQ(buffer.capacity(), 100);
    buffer.resize(55); // not a whole step below: stays
    EXPECT_EQ(buffer.capacity(), 100);
    // Four bytes fit in a single step, so the capacity falls from 100 to 50 and the first four
    // bytes are kept.
    buffer.resize(4);
    EXPECT_EQ(buffer.capacity(), 50);
    EXPECT_EQ(std::memcmp(buffer.data(), "abcd", 4), 0);
}

TEST(XBuffer, copyTakesBytesAndNullEmpties) {
    const unsigned char bytes[] = {0, 1, 255, 0, 7};
    XBuffer source(bytes, 5);
    XBuffer target;
    target.copy(&source);
    ASSERT_EQ(target.length(), 5);
    EXPECT_EQ(std::memcmp(target.data(), bytes, 5), 0);
    // Copying from a null source empties the target instead of failing.
    target.copy(nullptr);
    EXPECT_EQ(target.length(), 0);
    XBuffer copied(source);
    // The copy constructor must own separate storage, so changing source afterwards leaves
    // copied's first byte at 0.
    source.data()[0] = 9;
    EXPECT_EQ(copied.data()[0], 0);
}

TEST(XBuffer, appendOfItsOwnBytesSurvivesReallocation) {
    XBuffer buffer("0123456789", 10);
    for (int i = 0; i < 6; ++i)
        buffer.append(buffer.data(), buffer.length());
    ASSERT_EQ(buffer.length(), 640);
    for (int i = 0; i < 640; ++i)
        ASSERT_EQ(buffer.data()[i], '0' + i % 10) << i;
}
