// The edit box on a headless GL view of its own: clicks open the keyboard, text typed through the
// view's text input reaches the box (drawn with the grid font, read back from the frame), the
// delegate and a script handler hear each step in order, and the keyboard, the view and the scene
// around the box behave as on the phone.
#include "engine/widgets/EditBox.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/ScriptEngine.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/TextInputClient.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlasCache.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/EditBoxImplLinux.h"
#include "tests/engine/scene/FontFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace kovra {
namespace {

using ui::EditBox;

// The view is a square of this many pixels. click() flips y against it and the keyboard rectangle
// is measured against it, so all three must change together.
constexpr int kViewSide = 256;
// The background page is filled with this colour, so a pixel that reads it shows neither a letter
// nor the caret.
const Color4B kBoxColour(40, 60, 120, 255);

// Hears a box's editing; the script engine's events go into the same journal.
class Journal : public ui::EditBoxDelegate, public ScriptEngineProtocol {
public:
    // Each delegate callback goes through note(), so entries and senders stay the same length and
    // pair up by index.
    void editBoxEditingDidBegin(EditBox* box) override { note(box, "began"); }
    void editBoxEditingDidEnd(EditBox* box) override { note(box, "ended"); }
    void editBoxTextChanged(EditBox* box, const std::string& text) override { note(box, "changed " + text); }
    void editBoxReturn(EditBox* box) override { note(box, "return"); }

    // Only sendEvent records anything; the other script-engine overrides return fixed values.
    ScriptType getScriptType() const override { return ScriptType::LUA; }
    void removeScriptObjectByObject(Ref*) override {}
    // Only COMMON events are kept, as "script <handler> <event name>". A change event's text is
    // not part of the entry, which is why the first test expects three identical "script 7
    // changed" lines. Every event returns 0.
    int sendEvent(ScriptEvent* event) override {
        if (event->type == ScriptEventType::COMMON) {
            // The cast relies on a COMMON event carrying CommonScriptData.
            const auto* data = static_cast<const CommonScriptData*>(event->data);
            entries.push_back("script " + std::to_string(data->handler) + " " + data->eventName);
        }
        return 0;
    }
    void setCalledFromScript(bool) override {}
    bool isCalledFromScript() const override { return false; }

    // Both roles write here, but the tests use two Journal objects: the fixture's one as delegate
    // and a separate one installed as script engine, so each list holds one kind of entry.
    std::vector<std::string> entries;
    // Only the delegate callbacks fill this, one per entry, so a test can check that every
    // callback named the box it expected.
    std::vector<EditBox*> senders;

private:
    void note(EditBox* box, const std::string& what) {
        senders.push_back(box);
        entries.push_back(what);
    }
};

class EditBoxTest : public ::testing::Test {
protected:
    // The font and the background page are written before the box is made, since addBox loads both
    // by name. The view must exist before the director takes it.
    void SetUp() override {
        ASSERT_FALSE(assets.path().empty());
        test::writeGridFont(assets, "grid.fnt");
        test::writePage(assets, "box.png", 24, 24, kBoxColour);
        view = test::makeHeadlessGLView(kViewSide, kViewSide);
        ASSERT_NE(view, nullptr);
        client = view->getTextInputClient();
        director = Director::getInstance();
        // The director's clock reads now, so time moves only when frame() moves it, and frames
        // come out the same on every run.
        director->setClock([this] { return now; });
        director->setOpenGLView(view);
        director->setProjection(Director::Projection::_2D);
        scene = Scene::create();
        director->runWithScene(scene);
        // One frame runs the scene before the box exists and one after, so the box is laid out and
        // drawn before any test reads pixels or clicks.
        frame();
        box = addBox(Vec2(20, 100), Size(200, 30));
        frame();
    }

    // Clearing the pool and running one more main loop after end() lets the director finish
    // tearing down before the atlas count is checked. Touch slots are reset so the next test's
    // touch id 1 starts fresh.
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        director->end();
        director->mainLoop();
        GLView::resetTouchSlots();
        // Zero here means every atlas the boxes took was handed back once the scene was gone.
        EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u) << "an atlas was not given back";
        // Drops the parsed fonts, so the next test reads the grid.fnt it writes itself.
        FontFNT::purgeCachedData();
    }

    EditBox* addBox(const Vec2& position, const Size& size) {
        // Boxes are built from the page written in SetUp; create returns null when the image can't
        // be found, as the last test shows.
        EditBox* added = EditBox::create(size, "box.png");
        EXPECT_NE(added, nullptr);
        // A zero anchor makes the position the bottom left corner, which the pixel coordinates in
        // the tests are worked from.
        added->setAnchorPoint(Vec2::ZERO);
        added->setPosition(position);
        added->setFont("grid.fnt", test::kGridHeight);
        // Every box added reports to the fixture's journal, so entries from several boxes would
        // interleave there.
        added->setDelegate(&journal);
        scene->addChild(added);
        return added;
    }

    void frame() {
        // Each frame moves the clock 250 ms before running the main loop.
        now += std::chrono::milliseconds(250);
        director->mainLoop();
    }

    // A press and release at a design point (origin bottom left).
    void click(float x, float y) {
        // The same touch id is used for every click; TearDown resets the slots between tests.
        const intptr_t id = 1;
        // Design y grows upwards and view pixels grow downwards: click(50, 115) touches pixel row
        // 256 − 115 = 141.
        const float pixelY = static_cast<float>(kViewSide) - y;
        view->handleTouchesBegin(1, &id, &x, &pixelY);
        // Begin and end come at the same point with no move in between, as a tap.
        view->handleTouchesEnd(1, &id, &x, &pixelY);
    }

    // The impl's label is what is drawn, which can differ from getText(): stars for a password, a
    // shortened string for long text.
    std::string shownText() const { return box->getImpl().getLabel()->getString(); }

    // Declared first, so it is built before and destroyed after every other member, and it catches
    // logs from SetUp and TearDown too.
    test::LogCapture capture;
    test::TempAssetRoot assets{"kovra-edit-box"};
    std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
    GLViewImpl* view = nullptr;
    TextInputClient* client = nullptr;
    Director* director = nullptr;
    Scene* scene = nullptr;
    EditBox* box = nullptr;
    Journal journal;
};

TEST_F(EditBoxTest, TypedTextReachesTheBoxAndItsListenersInOrder) {
    // The script engine is a second Journal handed to the manager; scripts is a reference into it.
    auto engine = std::make_unique<Journal>();
    Journal& scripts = *engine;
    ScriptEngineManager::getInstance()->setScriptEngine(std::move(engine));
    // Handler 7 appears in every script entry below.
    box->registerScriptEditBoxHandler(7);

    // (50, 115) lies inside the box, which spans 20..220 across and 100..130 up.
    click(50, 115);
    EXPECT_TRUE(box->isEditing());
    EXPECT_TRUE(client->isKeyboardShown());
    // "ab", then "c", then a backspace leave "ab", with a change event for each of the three
    // steps.
    client->insertText("ab");
    client->insertText("c");
    client->deleteBackward();
    frame();
    // Letters are white cells of 10 × 20 from 5 points inside the box, on its middle line; the caret
    // follows them.
    EXPECT_EQ(test::readPixel(27, 115), Color4B::WHITE);
    // 'a' covers x 25..35 and 'b' 35..45, so 27 and 42 lie in letters and 60 is past the text; row
    // 102 is below the cells, which span 105..125.
    EXPECT_EQ(test::readPixel(42, 115), Color4B::WHITE);
    EXPECT_EQ(test::readPixel(60, 115), kBoxColour);
    EXPECT_EQ(test::readPixel(27, 102), kBoxColour);
    const LayerColor* caret = box->getImpl().getCaret();
    EXPECT_TRUE(caret->isVisible());
    // In box space the caret stands at 5 + 2 × 10 = 25 across and (30 − 20) / 2 = 5 up, so in the
    // window it starts at x 45 and pixel 46 lies on it.
    EXPECT_EQ(caret->getPosition(), Vec2(25, 5));
    EXPECT_EQ(test::readPixel(46, 115), Color4B::WHITE);

    // A newline ends editing instead of being inserted: the text stays "ab" and the delegate hears
    // "ended" before "return".
    client->insertText("\n");
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(client->isKeyboardShown());
    EXPECT_STREQ(box->getText(), "ab");
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"began", "changed ab", "changed abc", "changed ab",
                                                         "ended", "return"}));
    EXPECT_EQ(journal.senders, std::vector<EditBox*>(6, box));
    EXPECT_EQ(scripts.entries,
              (std::vector<std::string>{"script 7 began", "script 7 changed", "script 7 changed",
                                        "script 7 changed", "script 7 ended", "script 7 return"}));
    // scripts is not read after this, because the engine it refers to belonged to the manager.
    ScriptEngineManager::destroyInstance();

    // Once editing has ended, a frame hides the caret, so pixel 46 shows the background again
    // while the letters stay.
    frame();
    EXPECT_FALSE(caret->isVisible());
    EXPECT_EQ(test::readPixel(46, 115), kBoxColour);
    EXPECT_EQ(test::readPixel(27, 115), Color4B::WHITE);
}

TEST_F(EditBoxTest, TheLimitCountsCharactersAndAPasswordShowsStars) {
    // The limit counts characters, not bytes.
    box->setMaxLength(3);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    click(50, 115);
    // One two-byte UTF-8 character counts as one; "ab" brings the count to 3, and "c" is refused
    // without a change event.
    client->insertText("\xC3\xA9");
    client->insertText("ab");
    client->insertText("c");
    frame();
    EXPECT_STREQ(box->getText(), "\xC3\xA9"
                                 "ab");
    // One star per character: three stars for four bytes of text.
    EXPECT_EQ(shownText(), "***");
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"began", "changed \xC3\xA9",
                                                         "changed \xC3\xA9"
                                                         "ab"}));
}

TEST_F(EditBoxTest, LongTextShowsItsEndWhileEditingAndItsStartOtherwise) {
    box->setContentSize(Size(60, 30)); // room for five letters
    // When not being edited, the box shows the start of a text that does not fit, and a non-empty
    // text hides the placeholder.
    box->setText("abcdefgh");
    box->setPlaceHolder("your name");
    EXPECT_EQ(shownText(), "abcde");
    EXPECT_FALSE(box->getImpl().getPlaceholderLabel()->isVisible());

    // The box now spans 20..80, so x 40 falls inside it.
    click(40, 115);
    frame();
    // While editing, the end of the text shows, where typing goes.
    EXPECT_EQ(shownText(), "defgh");
    box->closeKeyboard();
    EXPECT_EQ(shownText(), "abcde");

    // With no text the label hides and the placeholder shows, cut to the same five-letter width:
    // "your " keeps its space.
    box->setText("");
    EXPECT_FALSE(box->getImpl().getLabel()->isVisible());
    EXPECT_TRUE(box->getImpl().getPlaceholderLabel()->isVisible());
    EXPECT_EQ(box->getImpl().getPlaceholderLabel()->getString(), "your ");

    // A lone UTF-8 lead byte is refused and logged once; the text stays empty.
    box->setText("\xC3");
    EXPECT_STREQ(box->getText(), "");
    EXPECT_EQ(capture.count("not valid UTF-8"), 1);

    // A bitmap font that can't be had leaves the box without text, said once.
    box->setFont("missing.fnt", 20);
    box->setText("abc");
    frame();
    // The message appears once even though a frame ran after setText, no fallback to a system font
    // is logged, and the text itself is still kept.
    EXPECT_EQ(capture.count("missing.fnt can't be had"), 1);
    EXPECT_EQ(capture.count("system-font"), 0);
    EXPECT_STREQ(box->getText(), "abc");
}

// A font whose 'j' is drawn 4 pixels left of its pen, as letters with a negative offset are.
TEST_F(EditBoxTest, LettersDrawnLeftOfTheirPenStillStartAtTheInset) {
    // Adds one 'j' line with an xoffset of −4 to the grid font; the other letters keep their plain
    // cells.
    test::writeGridFont(assets, "overhang.fnt",
                        "char id=106 x=0 y=0 width=10 height=20 xoffset=-4 yoffset=0 xadvance=10 page=0 "
                        "chnl=15\n");
    box->setContentSize(Size(60, 30)); // 50 points inside the inset at each side
    box->setFont("overhang.fnt", test::kGridHeight);
    box->setText("jabcdef");
    frame();
    // The 'j' is moved right so that its drawn left edge lands on the inset at x 25 rather than at
    // 21.
    EXPECT_EQ(test::readPixel(24, 115), kBoxColour) << "the 'j' reaches into the inset";
    EXPECT_EQ(test::readPixel(25, 115), Color4B::WHITE);
    // The 'j' takes 10 + 4 = 14 points, so j, a, b and c need 44 of the 50; adding d would need
    // 54.
    EXPECT_EQ(shownText(), "jabc") << "the 'j' takes 4 points more than its advance";

    box->setText("");
    // The placeholder starts at the inset in the same way; its colour is not checked, only that it
    // covers pixel 25.
    box->setPlaceHolder("jot");
    frame();
    EXPECT_EQ(test::readPixel(24, 115), kBoxColour);
    EXPECT_NE(test::readPixel(25, 115), kBoxColour);
}

TEST_F(EditBoxTest, ATouchOnTheBoxKeepsEditingAndATouchBesideItEndsIt) {
    click(50, 115);
    // (150, 120) is still inside the box, so editing goes on and no second "began" is heard.
    click(150, 120);
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(journal.entries, std::vector<std::string>{"began"});

    // (150, 200) is above the box's 100..130 band, so editing ends with "ended" then "return".
    click(150, 200);
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"began", "ended", "return"}));
}

TEST_F(EditBoxTest, AKeyboardOverTheBoxBeingEditedMovesTheViewUpAndBack) {
    // This box at 10..40 would sit under the keyboard, but only the box being edited counts.
    addBox(Vec2(20, 10), Size(200, 30)); // lower, but not being edited
    frame();
    click(50, 115);
    // A keyboard 150 points tall at the bottom of the view (view points, origin top left).
    const Rect keyboard(0, kViewSide - 150, kViewSide, 150);
    // The keyboard covers design y 0..150 and the edited box's bottom is at 100, so the view moves
    // up by 150 − 100 = 50; counting the lower box would have needed 140.
    client->onKeyboardNotification(KeyboardNotice::WillShow, keyboard, keyboard, 0.25f);
    EXPECT_EQ(client->getViewFrame(), Rect(0, -50, kViewSide, kViewSide));
    box->closeKeyboard();
    // Closing the keyboard puts the frame back at the origin.
    EXPECT_EQ(client->getViewFrame(), Rect(0, 0, kViewSide, kViewSide));
}

TEST_F(EditBoxTest, LeavingTheSceneOrHidingEndsEditing) {
    click(50, 115);
    // Hiding ends editing at once, and a click on the hidden box does not start it again.
    box->setVisible(false);
    EXPECT_FALSE(box->isEditing());
    click(50, 115);
    EXPECT_FALSE(box->isEditing());

    box->setVisible(true);
    click(50, 115);
    ASSERT_TRUE(box->isEditing());
    // Removing the box from the scene ends editing and hides the keyboard; each ending reports
    // "ended" then "return".
    box->removeFromParent();
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(client->isKeyboardShown());
    EXPECT_EQ(journal.entries,
              (std::vector<std::string>{"began", "ended", "return", "began", "ended", "return"}));
    // A frame still runs with the box gone, before TearDown.
    frame();
}

TEST_F(EditBoxTest, AClonedBoxKeepsItsLookAndSettings) {
    box->setText("hi");
    box->setMaxLength(4);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    box->setPlaceHolder("pin");
    // The cast checks that the clone is an EditBox; null fails the assertion below.
    auto* copy = dynamic_cast<EditBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getText(), "hi");
    EXPECT_STREQ(copy->getPlaceHolder(), "pin");
    EXPECT_EQ(copy->getMaxLength(), 4);
    // The delegate comes across too, so the copy reports to the same journal.
    EXPECT_EQ(copy->getDelegate(), &journal);
    copy->setPosition(Vec2(20, 40)); // the anchor was copied: the bottom left corner
    scene->addChild(copy);
    frame();
    // The password flag came across: "hi" shows as two stars.
    EXPECT_EQ(copy->getImpl().getLabel()->getString(), "**");
    // The copy spans 20..220 and 40..70; x 150 is past the two stars, and 27 is inside the first
    // one.
    EXPECT_EQ(test::readPixel(150, 55), kBoxColour);
    EXPECT_EQ(test::readPixel(27, 55), Color4B::WHITE);

    // A background image that can't be found makes create return null and is logged once.
    EXPECT_EQ(EditBox::create(Size(10, 10), "missing.png"), nullptr);
    EXPECT_EQ(capture.count("no background image"), 1);
}

} // namespace
} // namespace kovra
