// Data: ownership of the bytes, deep copies, moves and what counts as null.
#include "engine/core/Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace kovra {
namespace {

// dataOf goes through copy() rather than fastSet, so each Data it returns owns a fresh buffer. An
// empty string passes size 0, which the null cases expect to leave the Data null.
Data dataOf(const std::string& text) {
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(text.data()), static_cast<ssize_t>(text.size()));
    return data;
}

// Exactly getSize() bytes are read, so no terminating zero is needed and an embedded zero byte
// would be kept.
std::string textOf(const Data& data) {
    return std::string(reinterpret_cast<const char*>(data.getBytes()),
                       static_cast<std::size_t>(data.getSize()));
}

// The buffer comes from malloc so it can be handed to fastSet, which keeps the very pointer it is
// given (checked below).
unsigned char* mallocBytes(std::size_t size) {
    return static_cast<unsigned char*>(std::malloc(size));
}

TEST(Data, WhatCountsAsNull) {
    struct Case {
        const char* name;
        Data data;
        bool isNull;
    };
    // A real pointer with size 0 still counts as null, so isNull follows the size and not whether
    // a pointer is set.
    Data adoptedEmpty;
    adoptedEmpty.fastSet(mallocBytes(4), 0);
    Data cleared = dataOf("abc");
    cleared.clear();
    // Each row moves or constructs its own Data, so the rows never share a buffer.
    Case cases[] = {
        {"default", Data(), true},
        {"copy of size 0", dataOf(""), true},
        {"pointer set, size 0", std::move(adoptedEmpty), true},
        {"cleared", std::move(cleared), true},
        {"three bytes", dataOf("abc"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.data.isNull(), c.isNull);
    }
    EXPECT_TRUE(Data::Null.isNull());
}

TEST(Data, CopyIsDeep) {
    const Data original = dataOf("bytes");
    Data copy(original);
    // Different pointers show the copy constructor allocated its own buffer, so the write to copy
    // below cannot reach original.
    EXPECT_NE(copy.getBytes(), original.getBytes());
    EXPECT_EQ(textOf(copy), "bytes");
    copy.getBytes()[0] = 'B';
    EXPECT_EQ(textOf(original), "bytes");

    Data assigned = dataOf("old");
    // Copy assignment replaces the three old bytes with original's five.
    assigned = original;
    EXPECT_EQ(textOf(assigned), "bytes");
}

TEST(Data, CopyOfANonPositiveSizeEmpties) {
    Data data = dataOf("abc");
    // Any size at or below zero empties the Data (null bytes, size 0) instead of leaving "abc" in
    // place.
    data.copy(reinterpret_cast<const unsigned char*>("xyz"), -1);
    EXPECT_EQ(data.getBytes(), nullptr);
    EXPECT_EQ(data.getSize(), 0);
}

// The source bytes may belong to the buffer being replaced.
TEST(Data, CopyFromItsOwnBytes) {
    Data data = dataOf("abcdef");
    // The source starts two bytes into data's own buffer, and "cde" survives, so the bytes are
    // read before the old buffer is given up.
    data.copy(data.getBytes() + 2, 3);
    EXPECT_EQ(textOf(data), "cde");

    Data& alias = data;
    // Self-assignment through a reference must leave the contents unchanged.
    data = alias;
    EXPECT_EQ(textOf(data), "cde");
}

TEST(Data, MoveTakesTheBuffer) {
    Data source = dataOf("moved");
    unsigned char* bytes = source.getBytes();
    // Move construction hands over the same pointer and leaves the source with nullptr and size 0.
    Data constructed(std::move(source));
    EXPECT_EQ(constructed.getBytes(), bytes);
    EXPECT_EQ(source.getBytes(), nullptr);
    EXPECT_EQ(source.getSize(), 0);

    Data assigned = dataOf("old");
    // Move assignment drops the "old" buffer, takes constructed's pointer, and leaves constructed
    // null.
    assigned = std::move(constructed);
    EXPECT_EQ(assigned.getBytes(), bytes);
    EXPECT_EQ(textOf(assigned), "moved");
    EXPECT_TRUE(constructed.isNull());

    Data& alias = assigned;
    // A self-move through a reference must keep the buffer and its contents.
    assigned = std::move(alias);
    EXPECT_EQ(textOf(assigned), "moved");
}

TEST(Data, FastSetAdoptsWithoutCopying) {
    unsigned char* bytes = mallocBytes(3);
    std::memcpy(bytes, "xyz", 3);
    Data data;
    // fastSet stores the pointer as given, so getBytes returns the same address.
    data.fastSet(bytes, 3);
    EXPECT_EQ(data.getBytes(), bytes);
    EXPECT_EQ(textOf(data), "xyz");
}

} // namespace
} // namespace kovra
