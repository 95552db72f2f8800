// Vector: one reference per element, through every way in and out.
#include "engine/core/Vector.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace kovra {
namespace {

// Probes live on the stack and the test holds one reference to each, so no row drops a count to
// zero.
struct VectorProbe : Ref {};

using VectorProbes = Vector<VectorProbe*>;

// Every row starts from two probes with count 1 (held by the test) and an empty vector.
TEST(Vector, ReferenceCounts) {
    struct Case {
        const char* name;
        // Gets the empty vector and both probes. Counts and order are read after it returns.
        std::function<void(VectorProbes&, VectorProbe*, VectorProbe*)> act;
        uint32_t countA;
        uint32_t countB;
        std::vector<int> order; // 0 for a, 1 for b
    };
    const Case cases[] = {
        {"pushBack", [](VectorProbes& v, VectorProbe* a, VectorProbe*) { v.pushBack(a); }, 2, 1, {0}},
        {"pushBack twice",
         [](VectorProbes& v, VectorProbe* a, VectorProbe*) { v.pushBack(a), v.pushBack(a); },
         3,
         1,
         {0, 0}},
        {"pushBack of another vector",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             VectorProbes other;
             other.pushBack(a);
             other.pushBack(b);
             // Appending another vector retains each element once more. When the lambda returns,
             // other's destruction gives its own references back, leaving 2 each.
             v.pushBack(other);
         },
         2,
         2,
         {0, 1}},
        {"pushBack of itself",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a);
             v.pushBack(b);
             // Appending the vector to itself doubles it to a, b, a, b, and each element gains one
             // reference per new slot.
             v.pushBack(v);
         },
         3,
         3,
         {0, 1, 0, 1}},
        {"insert at the front",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a);
             v.insert(0, b);
         },
         2,
         2,
         {1, 0}},
        {"erase by index",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a);
             v.pushBack(b);
             // Erasing by index returns an iterator to the element after the removed one, here b.
             EXPECT_EQ(*v.erase(0), b);
         },
         1,
         2,
         {1}},
        {"erase by iterator",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a);
             v.pushBack(b);
             const auto next = v.erase(v.find(b));
             // Removing the last element returns end().
             EXPECT_EQ(next, v.end());
         },
         2,
         1,
         {0}},
        {"popBack",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a);
             v.pushBack(b);
             v.popBack();
         },
         2,
         1,
         {0}},
        {"eraseObject removes the first only",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a), v.pushBack(b), v.pushBack(a);
             // Without the second argument only the first a goes; with true every a goes.
             v.eraseObject(a);
         },
         2,
         2,
         {1, 0}},
        {"eraseObject removes all",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a), v.pushBack(b), v.pushBack(a);
             v.eraseObject(a, true);
         },
         1,
         2,
         {1}},
        {"eraseObject of a missing object",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) { v.pushBack(a), v.eraseObject(b); },
         2,
         1,
         {0}},
        {"clear",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a), v.pushBack(b);
             v.clear();
         },
         1,
         1,
         {}},
        {"replace",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a);
             // replace drops a's reference and takes one on b.
             v.replace(0, b);
         },
         1,
         2,
         {1}},
        {"swap",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a), v.pushBack(b), v.pushBack(b);
             // Swapping and reversing move elements without changing any count.
             v.swap(0, 1);
         },
         2,
         3,
         {1, 0, 1}},
        {"reverse",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a), v.pushBack(b), v.pushBack(b);
             v.reverse();
         },
         2,
         3,
         {1, 1, 0}},
        {"copy assignment",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a);
             VectorProbes other;
             other.pushBack(b);
             // Copy assignment releases a and retains b. Once the lambda returns, other's
             // reference to b is gone, so b's count is the test's plus v's.
             v = other;
         },
         1,
         2,
         {1}},
        {"move assignment",
         [](VectorProbes& v, VectorProbe* a, VectorProbe* b) {
             v.pushBack(a);
             VectorProbes other;
             other.pushBack(b);
             // Move assignment releases v's old element and takes other's element without
             // retaining it, leaving other empty.
             v = std::move(other);
             EXPECT_TRUE(other.empty());
         },
         1,
         2,
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorProbe a;
        VectorProbe b;
        {
            // The inner scope destroys the vector before the final count checks.
            VectorProbes v;
            c.act(v, &a, &b);
            EXPECT_EQ(a.getReferenceCount(), c.countA);
            EXPECT_EQ(b.getReferenceCount(), c.countB);
            std::vector<int> order;
            for (VectorProbe* object : v) {
                // Maps each element back to 0 for a and 1 for b.
                order.push_back(object == &a ? 0 : 1);
            }
            EXPECT_EQ(order, c.order);
        }
        // The vector's destruction gives back every reference it held.
        EXPECT_EQ(a.getReferenceCount(), 1u);
        EXPECT_EQ(b.getReferenceCount(), 1u);
    }
}

TEST(Vector, CopyAndMoveConstruction) {
    VectorProbe a;
    VectorProbes original;
    original.pushBack(&a);
    {
        VectorProbes copy(original);
        // Three references: the test, original and copy.
        EXPECT_EQ(a.getReferenceCount(), 3u);
        VectorProbes moved(std::move(copy));
        // Moving transfers the reference, so the count stays 3.
        EXPECT_EQ(a.getReferenceCount(), 3u);
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(moved.at(0), &a);
    }
    // copy was emptied and moved is destroyed, which leaves the test and original.
    EXPECT_EQ(a.getReferenceCount(), 2u);
}

// Replacing an element by itself while the vector holds its last reference must not free it.
TEST(Vector, ReplaceByItselfKeepsTheLastReference) {
    auto* object = new VectorProbe;
    VectorProbes v;
    v.pushBack(object);
    // After release the vector holds the object's only reference.
    object->release();
    v.replace(0, object);
    ASSERT_EQ(v.at(0), object);
    // Count 1 means replacing by the same object neither freed it nor left an extra reference.
    EXPECT_EQ(object->getReferenceCount(), 1u);
}

TEST(Vector, Reading) {
    VectorProbe a;
    VectorProbe b;
    VectorProbe missing;
    // The argument reserves capacity only. The vector still starts empty, so front and back give
    // nullptr.
    VectorProbes v(4);
    EXPECT_GE(v.capacity(), 4);
    EXPECT_EQ(v.front(), nullptr);
    EXPECT_EQ(v.back(), nullptr);
    v.pushBack(&a);
    v.pushBack(&b);
    EXPECT_EQ(v.size(), 2);
    EXPECT_EQ(v.front(), &a);
    EXPECT_EQ(v.back(), &b);
    EXPECT_EQ(v.at(1), &b);
    EXPECT_EQ(v.getIndex(&b), 1);
    // getIndex gives -1 for an absent element, and find gives end().
    EXPECT_EQ(v.getIndex(&missing), -1);
    EXPECT_TRUE(v.contains(&a));
    EXPECT_FALSE(v.contains(&missing));
    EXPECT_EQ(v.find(&missing), v.end());
    const VectorProbes& view = v;
    // Exercises the const overload of find.
    EXPECT_EQ(*view.find(&b), &b);
    // Reads add no references: the count is the test's plus the vector's.
    EXPECT_EQ(a.getReferenceCount(), 2u);
}

} // namespace
} // namespace kovra
