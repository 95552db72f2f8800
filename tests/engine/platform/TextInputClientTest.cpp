// The native view's text input: the keyboard's owner and its notices, marked text, the keyboard-frame
// conversion, text fields, and text from the host's run loop.
#include "engine/platform/TextInputClient.h"

#include "engine/platform/Application.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/linux/RunLoop.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

// Records text and notices with the frames they carry.
class RecordingClientDelegate : public IMEDelegate {
public:
    // Only `length` bytes are taken, so the text needs no terminator. The host test relies on
    // this: it passes 3 for a 4-character buffer and the last character never reaches the journal.
    void insertText(const char* text, std::size_t length) override {
        journal.push_back("text " + std::string(text, length));
    }
    // Each call records one plain entry. The tests compare the whole journal, so order and count
    // both matter.
    void deleteBackward() override { journal.push_back("delete"); }
    // All four keyboard notices go through `note`. A repeated open or close that sent a second
    // notice would show as an extra entry.
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { note("will show", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { note("did show", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { note("will hide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { note("did hide", info); }

    // Entries in the order they arrived, from text, deletions and notices alike.
    std::vector<std::string> journal;
    // The end frame of the most recent notice only; earlier ones are overwritten.
    Rect lastEnd;

private:
    // Keeps the notice's name and its end frame; the begin frame is not recorded.
    void note(const char* what, const IMEKeyboardNotificationInfo& info) {
        journal.emplace_back(what);
        lastEnd = info.end;
    }
};

// A text field stand-in that records what it is given.
class FakeTextField : public NativeTextField {
public:
    // The field keeps a reference to the client, so the client must outlive it. The test removes
    // both fields from the client before they go out of scope.
    FakeTextField(TextInputClient& client, const char* className) : _client(client), _className(className) {}

    // The client is handed this name. The touch test gives two fields different names and expects
    // only the one named `UICustomUITextField` to give up the keyboard.
    const char* getClassName() const override { return _className; }
    const Rect& getFrame() const override { return frame; }
    bool isFirstResponder() const override { return firstResponder; }
    // Clears the flag before telling the client, so the client sees a field that no longer holds
    // the keyboard.
    void resignFirstResponder() override {
        firstResponder = false;
        _client.textFieldDidResignFirstResponder(this);
    }
    void insertText(std::string_view text) override { typed += text; }
    void deleteBackward() override { ++deletions; }

    // Not an override: the test calls it to stand in for the field taking focus. The flag is set
    // first, so the client sees `isFirstResponder` true when it is told.
    void becomeFirstResponder() {
        firstResponder = true;
        _client.textFieldDidBecomeFirstResponder(this);
    }

    // Set by the test: the client's touch handling compares touches against this frame.
    Rect frame;
    bool firstResponder = false;
    std::string typed;
    int deletions = 0;

private:
    TextInputClient& _client;
    const char* _className;
};

// Each test gets a fresh 200 × 100 headless view, its text input client, and a recording delegate
// attached to the shared IME dispatcher.
class TextInputClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = test::makeHeadlessGLView(200, 100);
        // `ASSERT_NE` stops the test here, so `getTextInputClient` is never called on a null view.
        ASSERT_NE(view, nullptr);
        // Retained here and released in `TearDown`, so the view lives through the whole test.
        view->retain();
        client = view->getTextInputClient();
        IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(&delegate);
    }
    void TearDown() override {
        // Balances the `retain` in `SetUp`. The shared headless context is then made current again
        // for the tests that follow.
        view->release();
        test::headlessGL().makeCurrent();
    }

    GLViewImpl* view = nullptr;
    TextInputClient* client = nullptr;
    // Lives in the fixture, so the pointer attached in `SetUp` stays valid until the test ends.
    RecordingClientDelegate delegate;
};

// Every case converts the same frame, 100 high with its top at 380. In portrait, 480 − 380 − 100
// gives design y 0. The "landscape left" case swaps width and height, giving 100 × 320 at x 380.
TEST(KeyboardFrameTest, FramesAreTurnedScaledAndMovedIntoDesignUnits) {
    struct Case {
        const char* name;
        KeyboardFrameSpace space;
        Rect begin;
        Rect end;
    };
    const Case cases[] = {
        // A 100-point keyboard at the bottom of a 320 x 480 portrait view.
        {"portrait", {Size(320, 480), 1.0f, 0.0f, 1.0f, 1.0f, 1}, Rect(0, 0, 320, 100), Rect(0, 0, 320, 100)},
        {"scale 2", {Size(320, 480), 2.0f, 0.0f, 2.0f, 2.0f, 1}, Rect(0, 0, 320, 100), Rect(0, 0, 320, 100)},
        {"negative viewport y",
         {Size(320, 480), 1.0f, -20.0f, 1.0f, 1.0f, 1},
         Rect(0, -20, 320, 120),
         Rect(0, 0, 320, 120)},
        // Sides swapped; x from y, y from the (swapped) height less x and the height.
        {"landscape left",
         {Size(320, 480), 1.0f, 0.0f, 1.0f, 1.0f, 4},
         Rect(380, 0, 100, 320),
         Rect(380, 0, 100, 320)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew on each pass because `convertKeyboardFrames` rewrites both rects in place.
        Rect begin(0, 380, 320, 100);
        Rect end(0, 380, 320, 100);
        convertKeyboardFrames(begin, end, c.space);
        EXPECT_EQ(begin, c.begin);
        EXPECT_EQ(end, c.end);
    }
}

TEST_F(TextInputClientTest, OpeningTheKeyboardStartsTextInputWithShowNoticesAndClosingHidesIt) {
    view->setIMEKeyboardState(true);
    EXPECT_TRUE(client->isKeyboardShown());
    EXPECT_TRUE(client->isFirstResponder());
    EXPECT_TRUE(client->canBecomeFirstResponder());
    // The desktop keyboard is the view's bottom edge: zero height at design y 0.
    EXPECT_EQ(delegate.lastEnd, Rect(0, 0, 200, 0));
    // The caret runs across the full 200-unit width, at 100 − 12 = 88, with zero height.
    EXPECT_EQ(client->caretRectForPosition(), Rect(0, 100 - 12, 200, 0));
    // The second open and the second close add nothing to the journal. Only a change of state
    // posts notices.
    view->setIMEKeyboardState(true);
    view->setIMEKeyboardState(false);
    view->setIMEKeyboardState(false);
    EXPECT_FALSE(client->isKeyboardShown());
    // Closing the keyboard also resets the caret to zero.
    EXPECT_EQ(client->caretRectForPosition(), Rect::ZERO);
    EXPECT_EQ(delegate.journal, (std::vector<std::string>{"will show", "did show", "will hide", "did hide"}));
}

TEST_F(TextInputClientTest, ADidHideWithoutAShowStillResetsTheCaretAndFlag) {
    // A hide notice sent straight to the client with no show before it. It is still passed on to
    // the delegate and still clears the shown flag and the caret.
    client->onKeyboardNotification(KeyboardNotice::DidHide, Rect(0, 100, 200, 0), Rect(0, 100, 200, 0),
                                   0.25f);
    EXPECT_FALSE(client->isKeyboardShown());
    EXPECT_EQ(client->caretRectForPosition(), Rect::ZERO);
    EXPECT_EQ(delegate.journal, std::vector<std::string>{"did hide"});
}

TEST_F(TextInputClientTest, MarkedTextIsSentWhenUnmarkedAndDroppedByTypedText) {
    // Unmarking with nothing marked sends nothing, and neither does inserting empty text.
    client->unmarkText();
    client->insertText("");
    EXPECT_TRUE(delegate.journal.empty());
    // Unmarking sends the marked text as typed text, once. The second unmark finds nothing left to
    // send.
    client->setMarkedText("abc");
    client->unmarkText();
    client->unmarkText();
    // Typed text replaces the marked "zz": only the typed bytes reach the delegate, and nothing
    // stays marked.
    client->setMarkedText("zz");
    client->insertText("\xC3\xA9");
    EXPECT_FALSE(client->getMarkedText());
    // With no text field registered, deletions go to the delegate.
    client->deleteBackward();
    EXPECT_EQ(delegate.journal, (std::vector<std::string>{"text abc", "text \xC3\xA9", "delete"}));
}

TEST_F(TextInputClientTest, ATextFieldHoldingTheKeyboardGetsTheTextAndATouchClosesIt) {
    FakeTextField other(*client, "SomeOtherField");
    FakeTextField field(*client, "UICustomUITextField");
    // The client keeps these pointers, so both fields are removed at the end of the test.
    client->addTextField(&other);
    client->addTextField(&field);
    other.firstResponder = true; // not an edit-box field: a touch leaves it alone
    // A field taking focus counts as the keyboard being shown.
    field.becomeFirstResponder();
    EXPECT_TRUE(client->isKeyboardShown());
    // While `field` holds the keyboard, text and deletions go to it.
    client->insertText("hi");
    client->deleteBackward();
    EXPECT_EQ(field.typed, "hi");
    EXPECT_EQ(field.deletions, 1);

    // A touch on the field itself stays with the field; one beside it closes the keyboard.
    field.frame = Rect(10, 10, 50, 20);
    // The frame spans x 10 to 60 and y 10 to 30, so (30, 25) falls inside it and (5, 5) outside
    // it.
    const intptr_t id = 1;
    const float onX = 30;
    const float onY = 25;
    view->handleTouchesBegin(1, &id, &onX, &onY);
    view->handleTouchesEnd(1, &id, &onX, &onY);
    EXPECT_TRUE(field.firstResponder);
    const float x = 5;
    const float y = 5;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    // The outside touch takes focus only from the field with the edit-box class name. `other`
    // keeps its flag, and the keyboard counts as closed.
    EXPECT_FALSE(field.firstResponder);
    EXPECT_TRUE(other.firstResponder);
    EXPECT_FALSE(client->isKeyboardShown());
    client->removeTextField(&field);
    client->removeTextField(&other);
}

TEST_F(TextInputClientTest, MovingOutOfTheKeyboardsWayRecordsTheFrameAndRepostsTheShowNotice) {
    // Moving by 40 shifts the view frame up to y −40. The negative distance that follows returns
    // it to y 0, not to +5.
    client->doAnimationWhenKeyboardMoveWithDuration(0.3f, 40.0f);
    EXPECT_EQ(client->getViewFrame(), Rect(0, -40, 200, 100));
    client->doAnimationWhenKeyboardMoveWithDuration(0.3f, -5.0f);
    EXPECT_EQ(client->getViewFrame(), Rect(0, 0, 200, 100));
    // With the keyboard hidden there is no show notice to repeat. Once it is shown, exactly one
    // "will show" is posted again.
    client->doAnimationWhenAnotherEditBeClicked();
    EXPECT_TRUE(delegate.journal.empty());
    view->setIMEKeyboardState(true);
    delegate.journal.clear();
    client->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(delegate.journal, std::vector<std::string>{"will show"});
    // Closes the keyboard this test opened.
    view->setIMEKeyboardState(false);
}

TEST_F(TextInputClientTest, TextFromTheHostReachesTheAttachedDelegate) {
    // The run loop is driven through its `NativeSurfaceListener` side, as the host would drive it.
    RunLoop loop(*view);
    NativeSurfaceListener& listener = loop;
    view->setIMEKeyboardState(true);
    delegate.journal.clear();
    const char typed[] = "\xE2\x82\xAC!"; // the euro sign, then a character not to be sent
    // Length 3 covers exactly the three bytes of the euro sign.
    listener.textInserted(typed, 3);
    // Marked text is held by the client and not sent to the delegate, which is why "ab" never
    // appears in the journal.
    listener.textMarked("ab", 2);
    EXPECT_EQ(client->getMarkedText(), std::optional<std::string>("ab"));
    listener.deleteBackward();
    EXPECT_EQ(delegate.journal, (std::vector<std::string>{"text \xE2\x82\xAC", "delete"}));
    view->setIMEKeyboardState(false);
}

} // namespace
} // namespace kovra
