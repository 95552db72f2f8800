// Reference counts and object ids.
#include "engine/core/Ref.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

struct Probe : Ref {
    explicit Probe(int* deaths) : deaths(deaths) {}
    ~Probe() override { ++*deaths; }
    int* deaths;
};

TEST(Ref, CountStartsAtOneAndTheLastReleaseDeletes) {
    int deaths = 0;
    Ref* object = new Probe(&deaths);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->retain();
    EXPECT_EQ(object->getReferenceCount(), 2u);
    object->release();
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(deaths, 0);
    object->release();
    EXPECT_EQ(deaths, 1);
}

TEST(Ref, ExchangeRetainsTheNewcomerBeforeReleasingTheOld) {
    int deaths = 0;
    Probe* held = new Probe(&deaths);
    Probe* member = nullptr;
    exchangeRetained(member, held);
    held->release();                  // the member's reference is now the only one
    exchangeRetained(member, member); // releasing first would free it
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(member->getReferenceCount(), 1u);
    Probe* other = new Probe(&deaths);
    exchangeRetained(member, other);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    other->release();
    exchangeRetained(member, static_cast<Probe*>(nullptr));
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(member, nullptr);
}

TEST(Ref, IdsIncreaseByOneAndAreNeverReused) {
    int deaths = 0;
    Ref* first = new Probe(&deaths);
    const uint32_t firstId = first->getObjectId();
    first->release();
    Ref* second = new Probe(&deaths);
    EXPECT_EQ(second->getObjectId(), firstId + 1);
    second->release();
}

TEST(Ref, StartsWithoutScriptBinding) {
    int deaths = 0;
    Ref* object = new Probe(&deaths);
    EXPECT_EQ(object->_scriptBindingId, 0);
    EXPECT_EQ(object->_scriptObject, nullptr);
    object->release();
}

} // namespace
} // namespace kovra
