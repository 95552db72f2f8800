// Text input dispatch: text to the attached delegate only, keyboard notices to every delegate in order.
#include "engine/platform/IMEDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Writes what it hears into a shared journal.
class RecordingImeDelegate : public IMEDelegate {
public:
    // The journal is held by reference and belongs to the fixture, so it must outlive the
    // delegate.
    RecordingImeDelegate(std::string name, std::vector<std::string>& journal)
        : _name(std::move(name)), _journal(journal) {}

    void insertText(const char* text, std::size_t length) override {
        // The length bounds the copy, so text without a terminator is journalled exactly as long
        // as given.
        _journal.push_back(_name + " text " + std::string(text, length));
    }
    void deleteBackward() override { _journal.push_back(_name + " delete"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo&) override { _journal.push_back(_name + " will show"); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { _journal.push_back(_name + " did hide"); }

private:
    std::string _name;
    std::vector<std::string>& _journal;
};

class IMEDispatcherTest : public ::testing::Test {
protected:
    // One dispatcher is shared by every test; the stack delegates leave it when destroyed at each
    // test's end, as the last test checks.
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    std::vector<std::string> journal;
};

TEST_F(IMEDispatcherTest, TextGoesToTheAttachedDelegateOnlyWithItsByteLength) {
    RecordingImeDelegate first("first", journal);
    RecordingImeDelegate second("second", journal);
    dispatcher->addDelegate(&first);
    // No delegate is attached yet, so this text reaches nobody: "lost" never appears in the
    // journal.
    dispatcher->dispatchInsertText("lost", 4);
    // Attaching also registers: the list then holds first and second, in the order they came.
    dispatcher->attachDelegateWithIME(&second);
    EXPECT_EQ(dispatcher->getDelegates(), (std::vector<IMEDelegate*>{&first, &second}));
    const char unterminated[] = {'h', 'i', '!'};
    // Two of the three bytes are sent, giving "hi" although the array has no terminator.
    dispatcher->dispatchInsertText(unterminated, 2);
    // Empty text, and null text with a nonzero length, are both dropped without a journal entry.
    dispatcher->dispatchInsertText("", 0);
    dispatcher->dispatchInsertText(nullptr, 3);
    dispatcher->dispatchDeleteBackward();
    dispatcher->detachDelegateWithIME(&second);
    // With nothing attached, this delete reaches nobody.
    dispatcher->dispatchDeleteBackward();
    EXPECT_EQ(journal, (std::vector<std::string>{"second text hi", "second delete"}));
}

TEST_F(IMEDispatcherTest, KeyboardNoticesReachEveryDelegateInOrder) {
    RecordingImeDelegate first("first", journal);
    RecordingImeDelegate second("second", journal);
    dispatcher->addDelegate(&first);
    dispatcher->addDelegate(&second);
    // Adding first a second time changes nothing: each notice below reaches it once.
    dispatcher->addDelegate(&first);
    IMEKeyboardNotificationInfo info;
    dispatcher->dispatchKeyboardWillShow(info);
    dispatcher->dispatchKeyboardDidHide(info);
    EXPECT_EQ(journal, (std::vector<std::string>{"first will show", "second will show", "first did hide",
                                                 "second did hide"}));
}

TEST_F(IMEDispatcherTest, ADestroyedDelegateLeavesEvenWhenAnotherRemovesItMidNotice) {
    // Held by unique_ptr so that Remover can destroy it in the middle of a dispatch.
    auto doomed = std::make_unique<RecordingImeDelegate>("doomed", journal);
    // Removes the delegate after it while being told.
    class Remover : public IMEDelegate {
    public:
        explicit Remover(std::unique_ptr<RecordingImeDelegate>& victim) : _victim(victim) {}
        // Destroys the delegate registered after this one while the dispatcher is still walking
        // its list for this notice.
        void keyboardWillShow(IMEKeyboardNotificationInfo&) override { _victim.reset(); }

    private:
        std::unique_ptr<RecordingImeDelegate>& _victim;
    } remover(doomed);
    // Registered before doomed, which attaching registers second, so Remover is told first.
    dispatcher->addDelegate(&remover);
    dispatcher->attachDelegateWithIME(doomed.get());
    IMEKeyboardNotificationInfo info;
    dispatcher->dispatchKeyboardWillShow(info);
    // The destroyed delegate was never called.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(dispatcher->getAttachedDelegate(), nullptr);
    EXPECT_EQ(dispatcher->getDelegates(), std::vector<IMEDelegate*>{&remover});
}

} // namespace
} // namespace kovra
