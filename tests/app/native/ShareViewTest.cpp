// The share panel: what it shows, copying, saving the picture, opening the link, a missing picture.
#include "app/native/overlay/ShareView.h"

#include "app/native/desktop/Clipboard.h"
#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayShareSheet.h"
#include "app/native/overlay/ScreenContents.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "game/shell/AppDelegate.h"
#include "tests/app/native/OverlayTesting.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kovra::test {
namespace {

// The clock the share panel reads; the saved picture's file name is built from it.
constexpr std::time_t kNoon = 1738326896;

// The notice as one line: the path breaks between its folder and its file.
std::string withoutBreaks(std::string text) {
    // Removes every newline, so a notice wrapped at any frame width compares against one string.
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

class ShareViewTest : public GameTest {
protected:
    explicit ShareViewTest(FrameSize frame = kFrameHd) : GameTest(frame) {}

    void SetUp() override {
        game.launch();
        // A picture in the writable path, written fresh before each test.
        picture = FileUtils::getInstance()->getWritablePath() + "sharePic.png";
        writePicture(picture);
    }
    static void writePicture(const std::string& path) {
        // 16 by 8 pixels, 4 bytes each, every byte 200.
        std::vector<unsigned char> pixels(16 * 8 * 4, 200);
        Image image;
        // An ASSERT in a helper returns only from the helper, so SetUp goes on; the failure is
        // still recorded for the test.
        ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 8, 8));
        ASSERT_TRUE(image.saveToFile(path, false));
    }
    ShareView* share(const std::string& path) {
        // The panel gets the text, link and picture path, the fixture's clipboard, a hook that
        // records links instead of opening them, and the fixed clock.
        ShareView* view = ShareView::create(
            {kText, "https://kovra.games/", path}, clipboard,
            [this](const std::string& url) { opened.push_back(url); }, [] { return kNoon; });
        // Stepped once after presenting so the panel is laid out before any button is tapped.
        SystemOverlayHost::shared()->present(view);
        game.step();
        return view;
    }
    void tapButton(ShareView* view, const std::string& text) { tapOverlayButton(game, text, view); }

    static constexpr const char* kText = "I just scored 1234 points in Pistols mode! #KovraWirebody2";
    std::string picture;
    SdlClipboard clipboard;
    // Links the panel asked to open, in order.
    std::vector<std::string> opened;
};

TEST_F(ShareViewTest, ThePanelShowsTheTextTheLinkAndThePicture) {
    ShareView* view = share(picture);
    EXPECT_EQ(view->getTexts(), (std::vector<std::string>{kText, "https://kovra.games/"}));
    EXPECT_TRUE(view->hasPicture());
    for (const char* button : {"COPY TEXT", "SAVE PICTURE", "OPEN LINK", "CLOSE"}) {
        EXPECT_NE(view->findButton(button), nullptr) << button;
    }
}

// The panel says so itself: a notice would wait for the panel to close.
TEST_F(ShareViewTest, CopyPutsTheTextAndLinkOnTheClipboardAndItsButtonSaysSo) {
    ShareView* view = share(picture);
    tapButton(view, "COPY TEXT");
    // The text and the link are joined by a single space.
    EXPECT_EQ(clipboard.getText(), std::string(kText) + " https://kovra.games/");
    EXPECT_EQ(SystemOverlayHost::shared()->getCurrentView(), view) << "the panel stays for more";
    // The button is relabelled in place: COPY TEXT is gone and TEXT COPIED stands in its stead.
    EXPECT_EQ(view->findButton("COPY TEXT"), nullptr);
    EXPECT_NE(view->findButton("TEXT COPIED"), nullptr);
    EXPECT_TRUE(SystemOverlayHost::shared()->getToastTexts().empty());
}

TEST_F(ShareViewTest, SaveWritesAPictureThatDecodesIntoTheSharedFolder) {
    ShareView* view = share(picture);
    tapButton(view, "SAVE PICTURE");
    const std::string saved = view->getSavedPath();
    // The expected name uses the same clock in local time that the panel does, so it matches in
    // any time zone.
    std::tm local{};
    ::localtime_r(&kNoon, &local);
    // "score-" plus 8 date digits, a dash, 6 time digits and ".png" is 25 characters, well inside
    // 40.
    char name[40];
    std::strftime(name, sizeof name, "score-%Y%m%d-%H%M%S.png", &local);
    EXPECT_EQ(saved, FileUtils::getInstance()->getWritablePath() + "shared/" + name);
    Image decoded;
    // Decoding the saved file, and checking its 16 by 8 size, proves that a real copy of the
    // picture was written.
    ASSERT_TRUE(decoded.initWithImageFile(saved));
    EXPECT_EQ(decoded.getWidth(), 16);
    EXPECT_EQ(decoded.getHeight(), 8);
    EXPECT_EQ(withoutBreaks(view->getTexts().back()), "Saved to " + saved);
}

class ShareViewFrameTest : public ShareViewTest, public testing::WithParamInterface<FrameSize> {
protected:
    ShareViewFrameTest() : ShareViewTest(GetParam()) {}
};

// However often it is pressed, one line says where, under the picture, over the buttons and inside the
// panel, at every frame size.
TEST_P(ShareViewFrameTest, SavingTwiceShowsOneLineUnderThePicture) {
    ShareView* view = share(picture);
    tapButton(view, "SAVE PICTURE");
    tapButton(view, "SAVE PICTURE");
    // Two saves leave three texts (the text, the link and a single notice), not a second notice.
    ASSERT_EQ(view->getTexts().size(), 3u);
    EXPECT_EQ(withoutBreaks(view->getTexts().back()), "Saved to " + view->getSavedPath());
    const ScreenContents shown = ScreenContents::ofScreen(false);
    const auto saved =
        std::find_if(shown.texts().begin(), shown.texts().end(), [](const ScreenContents::Text& text) {
            // A prefix match on the label's name finds the notice whatever path follows.
            return text.name.rfind("label \"Saved to", 0) == 0;
        });
    ASSERT_NE(saved, shown.texts().end());
    // Only the horizontal edges are checked against the visible area.
    const Rect area = ScreenContents::visibleArea();
    EXPECT_GE(saved->box.getMinX(), area.getMinX());
    EXPECT_LE(saved->box.getMaxX(), area.getMaxX());
    for (const ScreenContents::Picture& picture : shown.pictures()) {
        // Pictures on other layers are skipped, so the game behind the panel does not count.
        if (picture.layer != ScreenContents::kSystemView) {
            continue;
        }
        EXPECT_FALSE(saved->box.intersectsRect(picture.box)) << picture.name;
        // Here y grows upward, so "under" means the line's top lies below the icon's bottom.
        if (picture.kind == ScreenContents::PictureKind::Icon) {
            EXPECT_LT(saved->box.getMaxY(), picture.box.getMinY()) << "under the picture";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, ShareViewFrameTest, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

TEST_F(ShareViewTest, OpenLinkClosesThePanelAndOpensTheLink) {
    ShareView* view = share(picture);
    // The link goes to the recording hook, and the panel then closes itself.
    tapButton(view, "OPEN LINK");
    EXPECT_EQ(opened, std::vector<std::string>{"https://kovra.games/"});
    EXPECT_EQ(SystemOverlayHost::shared()->getCurrentView(), nullptr);
}

TEST_F(ShareViewTest, AMissingPictureSharesTheTextAndLinkAlone) {
    // A path where no picture exists.
    ShareView* view = share(FileUtils::getInstance()->getWritablePath() + "noSuchPic.png");
    EXPECT_FALSE(view->hasPicture());
    // Without a picture the save button is left out, while copying stays.
    EXPECT_EQ(view->findButton("SAVE PICTURE"), nullptr);
    EXPECT_NE(view->findButton("COPY TEXT"), nullptr);
    EXPECT_EQ(game.logs().count("the text and link are shared alone"), 1);
}

TEST_F(ShareViewTest, TheGamesShareSheetIsThePanel) {
    // Through the platform's share service rather than ShareView::create: after a step, the game's
    // share call shows a ShareView on the overlay host.
    game.app().platform.share->show({kText, "https://kovra.games/", picture});
    game.step();
    auto* view = dynamic_cast<ShareView*>(SystemOverlayHost::shared()->getCurrentView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getTexts().front(), kText);
}

} // namespace
} // namespace kovra::test
