// The edit box's native side on a real GL view: typing through the view's text input into the text
// field, the character limit, returning, touches that close the keyboard, and the script events.
#include "engine/widgets/native/UIEditBoxImplLinux.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/ScriptEngine.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/scene/Director.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kovra {
namespace {

// The edit box's implementation, reading the field's text; the journal records what it hears.
class RecordingOwner : public EditBoxImplOwner, public ui::EditBoxDelegate {
public:
    // The owner serves as its own delegate. const_cast is needed because the getter is const.
    ui::EditBoxDelegate* getDelegate() const override { return const_cast<RecordingOwner*>(this); }
    // There is no EditBox, so every delegate callback here receives nullptr.
    ui::EditBox* getEditBox() const override { return nullptr; }
    int getScriptEditBoxHandler() const override { return scriptHandler; }
    int getMaxLength() const override { return maxLength; }
    // Reads the implementation's text field, or "" before impl is set. The pointer stays valid
    // only until the field's text changes.
    const char* getText() const override {
        return impl != nullptr ? impl->getTextField().getText().c_str() : "";
    }
    void refreshInactiveText() override { journal.push_back("refresh"); }
    void onEndEditing() override { journal.push_back("end editing"); }

    void editBoxEditingDidBegin(ui::EditBox*) override { journal.push_back("began"); }
    void editBoxEditingDidEnd(ui::EditBox*) override { journal.push_back("ended"); }
    void editBoxTextChanged(ui::EditBox*, const std::string& text) override {
        journal.push_back("changed " + text);
    }
    void editBoxReturn(ui::EditBox*) override { journal.push_back("return"); }

    // Set in SetUp, right after the implementation is built.
    UIEditBoxImplLinux* impl = nullptr;
    // -1 sets no character limit, as the -1 row of the rules test shows.
    int maxLength = -1;
    // 0 sends no script events; the script test only hears events once this is 7.
    int scriptHandler = 0;
    std::vector<std::string> journal;
};

class UIEditBoxImplLinuxTest : public ::testing::Test {
protected:
    void SetUp() override {
        GLViewImpl* view = test::makeHeadlessGLView(320, 240);
        ASSERT_NE(view, nullptr);
        director = Director::getInstance();
        director->setOpenGLView(view);
        // Typing in these tests goes through this client, as the view's text input would.
        client = view->getTextInputClient();
        impl = std::make_unique<UIEditBoxImplLinux>(Rect(10, 10, 200, 30), &owner);
        owner.impl = impl.get();
    }
    // The implementation goes before the pool is cleared and the director ends. mainLoop runs once
    // so the end is carried out here, and the shared headless context is made current again for
    // later tests.
    void TearDown() override {
        impl.reset();
        PoolManager::getInstance()->getCurrentPool()->clear();
        director->end();
        director->mainLoop();
        test::headlessGL().makeCurrent();
    }

    Director* director = nullptr;
    TextInputClient* client = nullptr;
    RecordingOwner owner;
    std::unique_ptr<UIEditBoxImplLinux> impl;
};

// range is the number of characters being replaced. With a limit of 5, "abcd" plus "e" fits, plus
// "ef" does not (6), and replacing one character with "ef" does (5). -1 means no limit; an empty
// text with an empty replacement fits even a limit of 0.
TEST(EditBoxRulesTest, TheLimitCountsCharactersNotBytes) {
    struct Case {
        int maxLength;
        const char* current;
        std::size_t range;
        const char* replacement;
        bool fits;
    };
    const Case cases[] = {
        {5, "abcd", 0, "e", true},
        {5, "abcd", 0, "ef", false},
        {5, "abcd", 1, "ef", true},
        {-1, "abcdefgh", 0, "ijkl", true},
        {3, "\xC3\xA9\xC3\xA9", 0, "\xE2\x82\xAC", true},
        {3, "\xC3\xA9\xC3\xA9", 0, "\xE2\x82\xAC!", false},
        {0, "", 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current + std::string(" + ") + c.replacement);
        EXPECT_EQ(fitsMaxLength(c.maxLength, c.current, c.range, c.replacement), c.fits);
    }
    // Worked values: an inset of 5 for (2, 2) and 10 for (2, 1).
    EXPECT_FLOAT_EQ(textFieldInset(2.0f, 2.0f), 5.0f);
    EXPECT_FLOAT_EQ(textFieldInset(2.0f, 1.0f), 10.0f);
}

TEST_F(UIEditBoxImplLinuxTest, TheFieldStartsHiddenWithItsFontFromTheFrame) {
    const UICustomUITextField& field = impl->getTextField();
    // The field starts hidden and out of any superview. Position and size go straight to its
    // frame.
    EXPECT_TRUE(field.isHidden());
    EXPECT_FLOAT_EQ(field.getFontSize(), 20.0f);
    EXPECT_EQ(field.getTextColor(), Color3B::WHITE);
    impl->setPosition(Vec2(5, 6));
    impl->setContentSize(Size(100, 40));
    EXPECT_EQ(field.getFrame(), Rect(5, 6, 100, 40));
    EXPECT_FALSE(field.hasSuperview());
}

TEST_F(UIEditBoxImplLinuxTest, TypingReachesTheFieldWithinTheLimitAndReturnEndsEditing) {
    // A limit of 4: "abc" fits. The two-character insert would make 5 and is refused, and the next
    // single character fits as the fourth.
    owner.maxLength = 4;
    impl->openKeyboard();
    EXPECT_TRUE(impl->isEditState());
    EXPECT_TRUE(client->isKeyboardShown());
    client->insertText("abc");
    client->insertText("d\xC3\xA9"); // two more characters: one too many
    client->insertText("\xC3\xA9");
    // The explicit length keeps this lone byte. The insert is refused, so no change entry follows
    // it.
    client->insertText(std::string("\xC3", 1)); // not UTF-8
    // The delete brings the text back to "abc". The newline then returns, and closing writes
    // refresh, ended, return and end editing in that order.
    client->deleteBackward();
    client->insertText("\n");
    EXPECT_FALSE(impl->isEditState());
    EXPECT_FALSE(client->isKeyboardShown());
    EXPECT_EQ(impl->getTextField().getText(), "abc");
    EXPECT_EQ(owner.journal,
              (std::vector<std::string>{"began", "changed abc", "changed abc\xC3\xA9", "changed abc",
                                        "refresh", "ended", "return", "end editing"}));
}

// A touch on the game view makes the field give up first responder and hides the keyboard. A later
// closeKeyboard still takes the field out of its superview.
TEST_F(UIEditBoxImplLinuxTest, ATouchOnTheGameClosesTheKeyboard) {
    impl->openKeyboard();
    ASSERT_TRUE(impl->getTextField().isFirstResponder());
    const intptr_t id = 3;
    const float x = 50;
    const float y = 50;
    director->getOpenGLView()->handleTouchesBegin(1, &id, &x, &y);
    director->getOpenGLView()->handleTouchesEnd(1, &id, &x, &y);
    EXPECT_FALSE(impl->getTextField().isFirstResponder());
    EXPECT_FALSE(client->isKeyboardShown());
    impl->closeKeyboard();
    EXPECT_FALSE(impl->getTextField().hasSuperview());
}

// Records the common events a script engine is sent.
class RecordingScriptEngine : public ScriptEngineProtocol {
public:
    // Keeps a reference to the test's vector. The manager's instance is destroyed before that
    // vector goes out of scope.
    explicit RecordingScriptEngine(std::vector<std::string>& names) : _names(names) {}
    ScriptType getScriptType() const override { return ScriptType::LUA; }
    void removeScriptObjectByObject(Ref*) override {}
    // Only common events are recorded, as "handler name". Every event returns 0.
    int sendEvent(ScriptEvent* event) override {
        if (event->type == ScriptEventType::COMMON) {
            const auto* data = static_cast<const CommonScriptData*>(event->data);
            _names.push_back(std::to_string(data->handler) + " " + data->eventName);
        }
        return 0;
    }
    void setCalledFromScript(bool) override {}
    bool isCalledFromScript() const override { return false; }

private:
    std::vector<std::string>& _names;
};

// With handler 0 the first session sends nothing. With 7 the second one sends began, changed,
// ended and return. The engine is installed before both sessions.
TEST_F(UIEditBoxImplLinuxTest, AScriptHandlerHearsTheEditingEvents) {
    std::vector<std::string> names;
    ScriptEngineManager::getInstance()->setScriptEngine(std::make_unique<RecordingScriptEngine>(names));
    impl->openKeyboard();
    client->insertText("x");
    impl->closeKeyboard();
    EXPECT_TRUE(names.empty());

    owner.scriptHandler = 7;
    impl->openKeyboard();
    client->insertText("y");
    impl->closeKeyboard();
    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(names, (std::vector<std::string>{"7 began", "7 changed", "7 ended", "7 return"}));
}

} // namespace
} // namespace kovra
