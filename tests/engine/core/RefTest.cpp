// Reference counts and object ids.
#include "engine/core/Ref.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

// Deaths are counted through a pointer to a counter outside the object, so a test can see the
// deletion after the object is gone.
struct RefProbe : Ref {
    explicit RefProbe(int* deaths) : deaths(deaths) {}
    ~RefProbe() override { ++*deaths; }
    int* deaths;
};

TEST(Ref, CountStartsAtOneAndTheLastReleaseDeletes) {
    int deaths = 0;
    Ref* object = new RefProbe(&deaths);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->retain();
    EXPECT_EQ(object->getReferenceCount(), 2u);
    object->release();
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(deaths, 0);
    // This release takes the count from 1 to 0 and deletes the object, so object must not be used
    // afterwards.
    object->release();
    EXPECT_EQ(deaths, 1);
}

TEST(Ref, ExchangeRetainsTheNewcomerBeforeReleasingTheOld) {
    int deaths = 0;
    RefProbe* held = new RefProbe(&deaths);
    RefProbe* member = nullptr;
    // With member null, the exchange only retains held, so held's count goes to 2.
    exchangeRetained(member, held);
    held->release();                  // the member's reference is now the only one
    exchangeRetained(member, member); // releasing first would free it
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(member->getReferenceCount(), 1u);
    RefProbe* other = new RefProbe(&deaths);
    // The old member is released and deleted, because its count was 1. Other is retained to a
    // count of 2, one reference being its creator's.
    exchangeRetained(member, other);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    other->release();
    // Exchanging with null only releases the current member and leaves member null.
    exchangeRetained(member, static_cast<RefProbe*>(nullptr));
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(member, nullptr);
}

TEST(Ref, IdsIncreaseByOneAndAreNeverReused) {
    int deaths = 0;
    Ref* first = new RefProbe(&deaths);
    const uint32_t firstId = first->getObjectId();
    first->release();
    Ref* second = new RefProbe(&deaths);
    // Ids come from a counter that keeps counting, so the id just freed by first is not handed out
    // again. This expects that no other Ref is created in between.
    EXPECT_EQ(second->getObjectId(), firstId + 1);
    second->release();
}

TEST(Ref, StartsWithoutScriptBinding) {
    int deaths = 0;
    Ref* object = new RefProbe(&deaths);
    EXPECT_EQ(object->_scriptBindingId, 0);
    EXPECT_EQ(object->_scriptObject, nullptr);
    object->release();
}

} // namespace
} // namespace kovra
