// Video decoding through GStreamer: a clip made by the test source decodes into pictures of its size
// and colour, plays to its end, and a missing file fails with a log line.
#include "engine/platform/VideoDecoder.h"

#include "engine/platform/linux/TestVideoClip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kovra {
namespace {

namespace fs = std::filesystem;

class GstVideoDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kovra-video-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        decoder = createVideoDecoder();
        ASSERT_NE(decoder, nullptr);
    }
    void TearDown() override {
        decoder.reset();
        fs::remove_all(folder);
    }

    // Takes the pictures and polls like the frame loop until the movie ends; counts the pictures taken.
    bool playToEnd(int& pictures, VideoDecoder::Frame& last) {
        return test::waitUntil([&] {
            if (decoder->takeFrame(last)) {
                ++pictures;
            }
            return decoder->poll();
        });
    }

    test::LogCapture capture;
    fs::path folder;
    std::unique_ptr<VideoDecoder> decoder;
};

TEST_F(GstVideoDecoderTest, AClipDecodesIntoPicturesOfItsSizeAndColourUntilItsEnd) {
    const fs::path clip = folder / "red.avi";
    ASSERT_TRUE(writeTestVideoClip(clip.string(), "red", 64, 48, 12));
    ASSERT_TRUE(decoder->open("file://" + clip.string()));
    EXPECT_EQ(decoder->getState(), VideoDecoder::State::Stopped);
    decoder->play();
    EXPECT_EQ(decoder->getState(), VideoDecoder::State::Playing);

    int pictures = 0;
    VideoDecoder::Frame last;
    ASSERT_TRUE(playToEnd(pictures, last));
    EXPECT_GT(pictures, 0);
    EXPECT_EQ(decoder->getState(), VideoDecoder::State::Stopped);
    ASSERT_EQ(last.width, 64);
    ASSERT_EQ(last.height, 48);
    ASSERT_EQ(last.rgba.size(), 64u * 48u * 4u);
    for (const std::size_t pixel : {std::size_t{0}, std::size_t{64 * 24 + 32}, std::size_t{64 * 48 - 1}}) {
        SCOPED_TRACE(pixel);
        EXPECT_GT(last.rgba[pixel * 4], 230);
        EXPECT_LT(last.rgba[pixel * 4 + 1], 30);
        EXPECT_LT(last.rgba[pixel * 4 + 2], 30);
        EXPECT_EQ(last.rgba[pixel * 4 + 3], 255);
    }
}

TEST_F(GstVideoDecoderTest, MissingAndBrokenFilesFailWithALogLineAndNoPicture) {
    EXPECT_FALSE(decoder->open("file://" + (folder / "missing.avi").string()));
    EXPECT_GE(capture.count("missing.avi"), 1);

    const fs::path broken = folder / "broken.avi";
    std::ofstream(broken) << "RIFF this is no movie";
    // The stream is read on GStreamer's threads: the failure may come at once or at a later poll.
    if (decoder->open("file://" + broken.string())) {
        decoder->play();
        int pictures = 0;
        VideoDecoder::Frame last;
        EXPECT_TRUE(playToEnd(pictures, last));
        EXPECT_EQ(pictures, 0);
    }
    EXPECT_GE(capture.count("broken.avi"), 1);
    EXPECT_EQ(decoder->getState(), VideoDecoder::State::Stopped);
}

} // namespace
} // namespace kovra
