// The retaining Ref array: capacity rules, lookup, removal order and counts during releases.
#include "engine/core/KvArray.h"
#include "engine/core/Ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kovra {
namespace {

// The destructor calls onDeath, so a test can see when the last release frees a probe and what the
// array looks like at that moment.
struct ArrayProbe : Ref {
    ~ArrayProbe() override {
        if (onDeath) {
            onDeath();
        }
    }
    std::function<void()> onDeath;
};

class KvArrayTest : public ::testing::Test {
protected:
    // The probes outlive the array, which still retains them until TearDown frees it.
    void TearDown() override { kvArrayFree(array); }
    // These member probes start at count 1, held by the fixture, and the array adds one per
    // retain.
    ArrayProbe a;
    ArrayProbe b;
    ArrayProbe c;
    _kvArray* array = nullptr;
};

TEST_F(KvArrayTest, NewArrayCapacity) {
    struct Case {
        ssize_t requested;
        ssize_t capacity;
    };
    // A requested size of zero or below gives capacity 7, while a positive size is used as is.
    const Case cases[] = {{0, 7}, {-3, 7}, {1, 1}, {10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        array = kvArrayNew(c.requested);
        EXPECT_EQ(array->capacity, c.capacity);
        EXPECT_EQ(array->count, 0);
        // kvArrayFree sets the caller's pointer to nullptr, so the frees that follow (here and in
        // TearDown) are given nullptr.
        kvArrayFree(array);
        EXPECT_EQ(array, nullptr);
    }
    kvArrayFree(array);
}

TEST_F(KvArrayTest, GrowsByDoubling) {
    array = kvArrayNew(0);
    // Doubling takes 7 to 14.
    kvArrayDoubleCapacity(array);
    EXPECT_EQ(array->capacity, 14);
    // With count 0, 14 more slots fit in capacity 14, but 15 more force a doubling to 28.
    kvArrayEnsureExtraCapacity(array, 14);
    EXPECT_EQ(array->capacity, 14);
    kvArrayEnsureExtraCapacity(array, 15);
    EXPECT_EQ(array->capacity, 28);
}

TEST_F(KvArrayTest, AppendRetainsAndLookupFindsTheFirstIndex) {
    array = kvArrayNew(0);
    EXPECT_EQ(kvArrayGetIndexOfObject(array, &a), -1);
    kvArrayAppendObject(array, &a);
    kvArrayAppendObject(array, &b);
    kvArrayAppendObject(array, &a);
    // Every append retains, repeats included: two appends of a plus the fixture's own reference
    // gives 3. Lookup returns the first match, index 0.
    EXPECT_EQ(a.getReferenceCount(), 3u);
    EXPECT_EQ(kvArrayGetIndexOfObject(array, &a), 0);
    EXPECT_EQ(kvArrayGetIndexOfObject(array, &b), 1);
    EXPECT_TRUE(kvArrayContainsObject(array, &b));
    kvArrayRemoveAllObjects(array);
    EXPECT_EQ(a.getReferenceCount(), 1u);
    EXPECT_FALSE(kvArrayContainsObject(array, &b));
}

// Appending to a full array grows it instead of writing past the end.
TEST_F(KvArrayTest, AppendToAFullArrayGrows) {
    array = kvArrayNew(1);
    // Starting at capacity 1, five appends need the array to grow more than once.
    for (ArrayProbe* object : {&a, &b, &c, &a, &b}) {
        kvArrayAppendObject(array, object);
    }
    EXPECT_EQ(array->count, 5);
    EXPECT_GE(array->capacity, 5);
    EXPECT_EQ(kvArrayGetIndexOfObject(array, &c), 2);
    EXPECT_EQ(array->objects[4], &b);
}

TEST_F(KvArrayTest, RemoveAtIndexShiftsAndReleasesOnRequest) {
    array = kvArrayNew(0);
    for (ArrayProbe* object : {&a, &b, &c}) {
        kvArrayAppendObject(array, object);
    }
    // true releases a back to 1. false leaves the array's reference with the caller, so b stays at
    // 2 and the test releases it itself.
    kvArrayRemoveObjectAtIndex(array, 0, true);
    EXPECT_EQ(a.getReferenceCount(), 1u);
    kvArrayRemoveObjectAtIndex(array, 0, false);
    EXPECT_EQ(b.getReferenceCount(), 2u);
    b.release();
    EXPECT_EQ(array->count, 1);
    EXPECT_EQ(array->objects[0], &c);
}

// Releases run last to first, and each element has already left the count when it dies.
TEST_F(KvArrayTest, RemoveAllCountsDownBeforeEachRelease) {
    array = kvArrayNew(0);
    std::vector<std::pair<int, ssize_t>> deaths;
    // Each probe starts at 1, the append raises it to 2, and the release brings it back to 1, so
    // the array holds the last reference.
    for (int tag = 1; tag <= 3; ++tag) {
        auto* object = new ArrayProbe;
        object->onDeath = [this, &deaths, tag] {
            deaths.emplace_back(tag, array->count);
        };
        kvArrayAppendObject(array, object);
        object->release();
    }
    kvArrayRemoveAllObjects(array);
    // Tag 3 dies first while count already reads 2, then tag 2 at 1 and tag 1 at 0.
    const std::vector<std::pair<int, ssize_t>> expected = {{3, 2}, {2, 1}, {1, 0}};
    EXPECT_EQ(deaths, expected);
}

TEST_F(KvArrayTest, FreeReleasesTheElements) {
    array = kvArrayNew(0);
    bool died = false;
    auto* object = new ArrayProbe;
    object->onDeath = [&died] {
        died = true;
    };
    // After the release, only the array's reference is left, so freeing the array is what destroys
    // the probe.
    kvArrayAppendObject(array, object);
    object->release();
    kvArrayFree(array);
    EXPECT_TRUE(died);
    EXPECT_EQ(array, nullptr);
}

} // namespace
} // namespace kovra
