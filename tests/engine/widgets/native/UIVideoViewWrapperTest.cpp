// The video view: a clip found through the search paths plays into a texture that the view draws in
// its frame, and the owner hears of playing and of the end.
#include "engine/widgets/native/UIVideoViewWrapper.h"

#include "engine/platform/linux/TestVideoClip.h"
#include "engine/renderer/Texture2D.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MovieFrames.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra {
namespace {

// Keeps every event in the order it arrives, duplicates included, so a test can compare the whole
// sequence and would see a second notice of the same kind.
class RecordingVideoOwner : public VideoPlayerOwner {
public:
    void onPlayEvent(int event) override { events.push_back(event); }
    std::vector<int> events;
};

class UIVideoViewWrapperTest : public test::SceneFixture {
protected:
    // The projection is set before the clip is written. The 64 × 48 blue clip goes under the
    // temporary asset root, so the tests can name it just "clip.avi". If writing it fails, the
    // assertion ends SetUp and the test body is skipped.
    void SetUp() override {
        SceneFixture::SetUp();
        director->setProjection(Director::Projection::_2D);
        ASSERT_TRUE(writeTestVideoClip(assets.fullPath("clip.avi"), "blue", 64, 48, 20));
    }

    // Renders frame after frame until the condition holds, and passes on whether it ever did. The
    // tests assert that result, so a clip that never shows fails rather than hangs.
    template <class Condition> bool runUntil(Condition condition) {
        return test::runFramesUntil([this] { frame(); }, condition);
    }

    static bool isBlue(const Color4B& pixel) { return test::isClipBlue(pixel); }

    // Counts log lines written during the test, such as the one naming a missing file.
    test::LogCapture capture;
    test::TempAssetRoot assets{"kovra-video-view"};
    RecordingVideoOwner owner;
};

TEST_F(UIVideoViewWrapperTest, AClipPlaysIntoTheFrameAndTheOwnerHearsOfItsEnd) {
    UIVideoViewWrapper wrapper(&owner);
    wrapper.setURL(UIVideoViewWrapper::FILENAME, "clip.avi");
    wrapper.setFrame(0, 0, test::kHeadlessGLWidth, test::kHeadlessGLHeight);
    show(wrapper.getView());
    wrapper.play();
    // PLAYING is reported during play() itself, before any frame has been rendered.
    EXPECT_EQ(owner.events, std::vector<int>{VideoPlayerOwner::PLAYING});

    // Decoding needs several frames, so the test waits for the centre pixel rather than checking
    // it at once.
    ASSERT_TRUE(runUntil([] { return isBlue(test::readPixel(128, 128)); }));
    ASSERT_NE(wrapper.getTexture(), nullptr);
    // The texture keeps the clip's own 64-pixel width, not the width of the frame it is drawn in.
    EXPECT_EQ(wrapper.getTexture()->getPixelsWide(), 64);
    // Pixels near opposite corners are blue, so without keeping the ratio the clip is stretched
    // over the whole frame.
    EXPECT_TRUE(isBlue(test::readPixel(2, 2)));
    EXPECT_TRUE(isBlue(test::readPixel(253, 253)));

    // The second event is the end of the clip. It only comes after more frames have been rendered.
    ASSERT_TRUE(runUntil([this] { return owner.events.size() == 2; }));
    EXPECT_EQ(owner.events.back(), VideoPlayerOwner::COMPLETED);
    // Once the clip has completed, resume and stop add no events, as the size check below shows.
    wrapper.resume();
    wrapper.stop();
    EXPECT_EQ(owner.events.size(), 2u);
    // Detaches the view from the scene while the wrapper that made it still exists.
    wrapper.getView()->removeFromParent();
}

TEST_F(UIVideoViewWrapperTest, KeepingTheRatioLeavesBarsAndPauseAndResumeAreReported) {
    UIVideoViewWrapper wrapper(&owner);
    wrapper.setURL(UIVideoViewWrapper::FILENAME, "clip.avi");
    wrapper.setKeepRatioEnabled(true);
    wrapper.setFrame(0, 0, test::kHeadlessGLWidth, test::kHeadlessGLHeight);
    show(wrapper.getView());
    wrapper.play();
    ASSERT_TRUE(runUntil([] { return isBlue(test::readPixel(128, 128)); }));
    // 64 × 48 fitted into 256 × 256: 256 × 192, centred, with bars of 32 above and below.
    EXPECT_TRUE(isBlue(test::readPixel(128, 40)));
    // Row 20 falls in the bar from 0 to 32, so it must not be blue.
    EXPECT_FALSE(isBlue(test::readPixel(128, 20)));
    // Row 236 falls in the bar from 224 to 256.
    EXPECT_FALSE(isBlue(test::readPixel(128, 236)));

    wrapper.pause();
    // A second pause while already paused reports nothing, so only one PAUSED appears in the list.
    wrapper.pause();
    wrapper.resume();
    EXPECT_EQ(owner.events, (std::vector<int>{VideoPlayerOwner::PLAYING, VideoPlayerOwner::PAUSED,
                                              VideoPlayerOwner::PLAYING}));
    wrapper.stop();
    EXPECT_EQ(owner.events.back(), VideoPlayerOwner::STOPPED);
    wrapper.getView()->removeFromParent();
}

// With no file found, play creates no player. Full screen then cannot be switched on, no event
// reaches the owner, and one log line names the file.
TEST_F(UIVideoViewWrapperTest, AMissingFileLeavesNoPlayer) {
    UIVideoViewWrapper wrapper(&owner);
    wrapper.setURL(UIVideoViewWrapper::FILENAME, "missing.avi");
    wrapper.play();
    wrapper.setFullScreenEnabled(true);
    EXPECT_FALSE(wrapper.isFullScreenEnabled());
    EXPECT_TRUE(owner.events.empty());
    EXPECT_EQ(capture.count("missing.avi"), 1);
}

} // namespace
} // namespace kovra
