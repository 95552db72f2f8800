// SDL's text events as text notices: texts with their byte lengths, and keys only while text input is on.
#include "engine/platform/linux/SdlTextInput.h"

#include "engine/platform/linux/InputTranslation.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Logs, in arrival order, touch starts and text notices; inserted and marked texts are built from
// exactly `length` bytes.
class RecordingTextListener : public NativeSurfaceListener {
public:
    void touchesBegan(int count, const intptr_t[], const float[], const float[]) override {
        journal.push_back("touch");
    }
    void touchesMoved(int, const intptr_t[], const float[], const float[]) override {}
    void touchesEnded(int, const intptr_t[], const float[], const float[]) override {}
    void touchesCancelled(int, const intptr_t[], const float[], const float[]) override {}
    void surfaceResized(int, int) override {}
    void enteredBackground() override {}
    void enteredForeground() override {}
    void quitRequested() override {}
    void textInserted(const char* text, std::size_t length) override {
        journal.push_back("text " + std::string(text, length));
    }
    void textMarked(const char* text, std::size_t length) override {
        journal.push_back("marked " + std::string(text, length));
    }
    void deleteBackward() override { journal.push_back("delete"); }

    std::vector<std::string> journal;
};

// A text-input event gets its text in `text.text`, any other type in `edit.text`. Because the
// event is zeroed and at most size − 1 bytes are copied, the text always ends in a zero byte.
SDL_Event textEvent(Uint32 type, const char* text) {
    SDL_Event event{};
    event.type = type;
    char* target = type == SDL_TEXTINPUT ? event.text.text : event.edit.text;
    std::strncpy(target, text, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
    return event;
}

SDL_Event keyEvent(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
}

TEST(SdlTextInputTest, TextEventsBecomeTextAfterTheTouchesBeforeThem) {
    RecordingTextListener listener;
    TouchBatch touches(listener);
    touches.add(TouchPhase::Began, 1, Vec2(1, 1));
    // The pending touch from the line above must reach the listener before the text, so "touch"
    // comes first. Each é is two bytes, so the inserted length is five.
    EXPECT_TRUE(
        forwardTextInputEvent(textEvent(SDL_TEXTINPUT, "\xC3\xA9t\xC3\xA9"), true, touches, listener));
    EXPECT_TRUE(forwardTextInputEvent(textEvent(SDL_TEXTEDITING, "ka"), true, touches, listener));
    EXPECT_EQ(listener.journal, (std::vector<std::string>{"touch", "text \xC3\xA9t\xC3\xA9", "marked ka"}));
}

// Key events always return false, so they still count as key presses elsewhere. With text input
// off nothing is recorded. With it on, backspace becomes a delete, Return and keypad Enter each
// become the text "\n", and 'a' adds nothing.
TEST(SdlTextInputTest, BackspaceAndReturnCountOnlyWhileTextInputIsOnAndStayKeyPresses) {
    RecordingTextListener listener;
    TouchBatch touches(listener);
    for (SDL_Keycode key : {SDLK_BACKSPACE, SDLK_RETURN, SDLK_a}) {
        EXPECT_FALSE(forwardTextInputEvent(keyEvent(key), false, touches, listener));
    }
    EXPECT_TRUE(listener.journal.empty());
    for (SDL_Keycode key : {SDLK_BACKSPACE, SDLK_RETURN, SDLK_KP_ENTER, SDLK_a}) {
        EXPECT_FALSE(forwardTextInputEvent(keyEvent(key), true, touches, listener));
    }
    EXPECT_EQ(listener.journal, (std::vector<std::string>{"delete", "text \n", "text \n"}));
}

} // namespace
} // namespace kovra
