// Tests for the buffer manager: ids handed out densely, freed ids reused last-freed-first, and
// files that fail to load tried again.
#include "engine/audio/linux/KABufferManager.h"

#include "tests/engine/audio/linux/AudioTestSupport.h"

namespace kovra {
namespace {

// These tests check how the buffer manager maps file paths to buffer ids on a real engine over the
// loopback device. SetUp makes the engine, stops the test if it is not working, and wraps it in a
// KABufferManager. TearDown destroys the manager before releasing the engine. The effect() helper
// writes a 0.1 s CAF tone and returns its path. The tests then read ids from bufferForFile and
// check nextBufferId and validateBufferId.
class KABufferManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine is released through release(), not deleted.
        _engine = new KASoundEngine([] { return OpenALDevice::openLoopback(); });
        ASSERT_TRUE(_engine->functioning());
        _buffers = std::make_unique<KABufferManager>(_engine);
    }
    void TearDown() override {
        // The buffer manager uses the engine, so it goes before the engine is released.
        _buffers.reset();
        _engine->release();
    }

    std::string effect(const std::string& name) {
        const std::string path = _assets.path("sfx/" + name);
        test::writeTone(path, test::kCafFormat, {.frames = test::kRate / 10});
        return path;
    }

    test::AudioAssets _assets;
    KASoundEngine* _engine = nullptr;
    std::unique_ptr<KABufferManager> _buffers;
};

TEST_F(KABufferManagerTest, IdsAreDenseAndFreedIdsAreReusedLastFirst) {
    const std::string files[] = {effect("a.caf"), effect("b.caf"), effect("c.caf"), effect("d.caf"),
                                 effect("e.caf")};
    for (int id = 0; id < 3; ++id) {
        EXPECT_EQ(_buffers->bufferForFile(files[id], true), id);
    }
    // Asking again for a loaded file returns its existing id.
    EXPECT_EQ(_buffers->bufferForFile(files[1], true), 1);
    EXPECT_TRUE(_engine->validateBufferId(1));

    // Ids 0 and then 1 are freed, so 1 comes back first and 0 after it.
    _buffers->releaseBufferForFile(files[0]);
    _buffers->releaseBufferForFile(files[1]);
    EXPECT_FALSE(_engine->validateBufferId(1));
    // A released file is forgotten; without create it is not found.
    EXPECT_EQ(_buffers->bufferForFile(files[1], false), -1);
    EXPECT_EQ(_buffers->bufferForFile(files[3], true), 1);
    EXPECT_EQ(_buffers->bufferForFile(files[4], true), 0);
    // Both new files reused freed ids, so the next new id is still 3.
    EXPECT_EQ(_buffers->nextBufferId(), 3);
}

TEST_F(KABufferManagerTest, OnlyCreateLoads) {
    const std::string file = effect("a.caf");
    // Without create, nothing is loaded and no id is used.
    EXPECT_EQ(_buffers->bufferForFile(file, false), -1);
    EXPECT_EQ(_buffers->nextBufferId(), 0);
    // Releasing a file that was never loaded has no effect; the later create still gets id 0.
    _buffers->releaseBufferForFile(file);
    EXPECT_EQ(_buffers->bufferForFile(file, true), 0);
}

// The failed file's id waits for the next request, which tries the file again.
TEST_F(KABufferManagerTest, AFileThatFailsIsTriedAgain) {
    const std::string missing = _assets.path("sfx/late.caf");
    EXPECT_EQ(_buffers->bufferForFile(missing, true), -1);
    EXPECT_EQ(_buffers->bufferForFile(missing, true), -1);
    // Two failed attempts have used up only one id.
    EXPECT_EQ(_buffers->nextBufferId(), 1);

    effect("late.caf");
    EXPECT_EQ(_buffers->bufferForFile(missing, true), 0);
    EXPECT_EQ(_buffers->nextBufferId(), 1);
}

TEST_F(KABufferManagerTest, TwoSpellingsOfOneFileAreTwoSounds) {
    const std::string file = effect("a.caf");
    // Paths are compared as written, so this spelling gets an id of its own.
    const std::string other = _assets.path("sfx/../sfx/a.caf");
    EXPECT_EQ(_buffers->bufferForFile(file, true), 0);
    EXPECT_EQ(_buffers->bufferForFile(other, true), 1);
}

} // namespace
} // namespace kovra
