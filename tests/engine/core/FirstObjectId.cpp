// Object ids and the first pool, checked in a process where nothing else has built a Ref yet.
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Ref.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

struct Plain : Ref {};

TEST(FirstObjectId, CountsFromOneAndStartsWithOnePool) {
    Ref* first = new Plain;
    Ref* second = new Plain;
    EXPECT_EQ(first->getObjectId(), 1u);
    EXPECT_EQ(second->getObjectId(), 2u);

    PoolManager* manager = PoolManager::getInstance();
    EXPECT_EQ(manager->getPoolCount(), 1u);
    EXPECT_EQ(manager->getCurrentPool()->getName(), "kovra autorelease pool");

    // Building the manager made no Ref of its own, and ids are never reused.
    first->release();
    Ref* third = new Plain;
    EXPECT_EQ(third->getObjectId(), 3u);
    second->release();
    third->release();
}

} // namespace
} // namespace kovra
