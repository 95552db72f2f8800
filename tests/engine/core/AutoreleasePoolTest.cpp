// Autorelease pools: deferred releases, nesting, and destructors that autorelease during a drain.
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kovra {
namespace {

// Records its death and may run extra work from its destructor.
struct Probe : Ref {
    // The probe only borrows deaths, so that vector must outlive every probe; the destructor
    // appends tag to it before running onDeath.
    explicit Probe(std::vector<int>* deaths, int tag = 0) : deaths(deaths), tag(tag) {}
    ~Probe() override {
        deaths->push_back(tag);
        // onDeath runs after this probe's tag is recorded, so anything it creates and autoreleases
        // dies later and is recorded after this tag.
        if (onDeath) {
            onDeath();
        }
    }
    std::vector<int>* deaths;
    int tag;
    std::function<void()> onDeath;
};

class AutoreleasePoolTest : public ::testing::Test {
protected:
    // Releases whatever an earlier test left in the current pool, so each test starts with no
    // pending autoreleases.
    void SetUp() override { currentPool()->clear(); }
    static AutoreleasePool* currentPool() { return PoolManager::getInstance()->getCurrentPool(); }
    std::vector<int> deaths;
};

TEST_F(AutoreleasePoolTest, ClearReleasesOncePerAutorelease) {
    struct Case {
        const char* name;
        int retains;
        int autoreleases;
        bool survives;
    };
    // A probe starts with one reference, and clear releases it once per autorelease, so 1 +
    // retains - autoreleases remain. For example, one retain and two autoreleases give 2 - 2 = 0,
    // and the probe dies.
    const Case cases[] = {
        {"created and autoreleased, never retained", 0, 1, false},
        {"retained by an owner", 1, 1, true},
        {"autoreleased twice, retained twice", 2, 2, true},
        {"autoreleased twice, retained once", 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deaths.clear();
        auto* object = new Probe(&deaths);
        for (int i = 0; i < c.retains; ++i) {
            object->retain();
        }
        for (int i = 0; i < c.autoreleases; ++i) {
            // autorelease hands back the object itself, so it can be chained after new.
            EXPECT_EQ(object->autorelease(), object);
        }
        EXPECT_TRUE(deaths.empty());
        currentPool()->clear();
        EXPECT_EQ(deaths.empty(), c.survives);
        // A survivor is left with exactly one reference, so one release frees it while deaths is
        // still alive.
        if (c.survives) {
            EXPECT_EQ(object->getReferenceCount(), 1u);
            object->release();
        }
    }
}

TEST_F(AutoreleasePoolTest, ReleasesInOrderOfArrival) {
    for (int tag = 1; tag <= 3; ++tag) {
        (new Probe(&deaths, tag))->autorelease();
    }
    currentPool()->clear();
    // Probes die in the order they were autoreleased, not in reverse.
    EXPECT_EQ(deaths, (std::vector<int>{1, 2, 3}));
}

TEST_F(AutoreleasePoolTest, CallerPoolIsCurrentUntilDestroyed) {
    AutoreleasePool* outer = currentPool();
    // The depth is taken here so the test holds however many pools already exist.
    const std::size_t depth = PoolManager::getInstance()->getPoolCount();
    auto* kept = new Probe(&deaths, 1);
    kept->autorelease();
    {
        // Constructing a pool makes it the current one until it is destroyed.
        AutoreleasePool inner("inner");
        EXPECT_EQ(currentPool(), &inner);
        EXPECT_EQ(PoolManager::getInstance()->getPoolCount(), depth + 1);
        (new Probe(&deaths, 2))->autorelease();
        (new Probe(&deaths, 3))->autorelease();
    }
    // Destroying inner releases only probes 2 and 3; kept went to the outer pool and waits for its
    // clear.
    EXPECT_EQ(deaths, (std::vector<int>{2, 3}));
    EXPECT_EQ(currentPool(), outer);
    EXPECT_EQ(PoolManager::getInstance()->getPoolCount(), depth);
    currentPool()->clear();
    EXPECT_EQ(deaths, (std::vector<int>{2, 3, 1}));
}

// A destructor that autoreleases while the pool is being walked must not invalidate the walk; the
// newcomer waits for the next clear.
TEST_F(AutoreleasePoolTest, NewcomerFromADestructorWaitsForTheNextClear) {
    for (int tag = 1; tag <= 200; ++tag) {
        auto* object = new Probe(&deaths, tag);
        // Each destructor autoreleases a new probe tagged -tag into the very pool being cleared.
        object->onDeath = [this, tag] {
            (new Probe(&deaths, -tag))->autorelease();
        };
        object->autorelease();
    }
    currentPool()->clear();
    // Only the 200 originals died in the first clear, the last being 200, so no newcomer was
    // released during that walk.
    ASSERT_EQ(deaths.size(), 200u);
    EXPECT_EQ(deaths.back(), 200);
    // The second clear releases the 200 newcomers in arrival order, so -200 comes last.
    currentPool()->clear();
    ASSERT_EQ(deaths.size(), 400u);
    EXPECT_EQ(deaths.back(), -200);
}

// Destroying a pool drains it completely, newcomers included, so nothing outlives its pool.
TEST_F(AutoreleasePoolTest, DestroyedPoolReleasesNewcomersToo) {
    AutoreleasePool* outer = currentPool();
    {
        AutoreleasePool inner("inner");
        auto* object = new Probe(&deaths, 1);
        object->onDeath = [this] {
            (new Probe(&deaths, 2))->autorelease();
        };
        object->autorelease();
    }
    // Probe 2 was autoreleased while inner was draining, yet it dies before inner is gone.
    EXPECT_EQ(deaths, (std::vector<int>{1, 2}));
    EXPECT_EQ(currentPool(), outer);
}

} // namespace
} // namespace kovra
