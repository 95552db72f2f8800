// The native view's side of text input: the keyboard's owner, the text-input protocol's answers, the
// keyboard notices and moving the view out of the keyboard's way.
#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/platform/IMEDispatcher.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

class GLView;

// A platform text field over the view (the edit-box glue's), which can hold the keyboard instead of
// the view. Its class name tags it for the search that closes the keyboard on a touch.
class NativeTextField {
public:
    virtual ~NativeTextField() = default;

    virtual const char* getClassName() const = 0;
    // In the view's points, origin top left.
    virtual const Rect& getFrame() const = 0;
    virtual bool isFirstResponder() const = 0;
    virtual void resignFirstResponder() = 0;
    // Typed text (UTF-8, not NUL-terminated); "\n" is the return key.
    virtual void insertText(std::string_view text) = 0;
    virtual void deleteBackward() = 0;
};

// The four keyboard notices.
enum class KeyboardNotice { WillShow, DidShow, WillHide, DidHide };

// What the keyboard frames are converted with: the view's size in points, its content scale, the GL
// view's viewport origin y (pixels) and scales (pixels per design unit), and the interface orientation.
struct KeyboardFrameSpace {
    Size viewSize;
    float contentScale = 1.0f;
    float viewportOriginY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int orientation = 1; // portrait: the rule on every platform version this engine targets
};

// Both keyboard frames from view coordinates (points, origin top left) into design units (origin
// bottom left).
void convertKeyboardFrames(Rect& begin, Rect& end, const KeyboardFrameSpace& space);

// One per GL view. The keyboard is up while the view or a text field is first responder; a desktop
// has no on-screen keyboard, so its notices are made here with a zero-height frame at the view's
// bottom edge when the window system's text input starts and stops. Main thread only.
class TextInputClient {
public:
    // Starts (true) and stops (false) the window system's text input.
    using TextInputSwitch = std::function<void(bool on)>;

    // The point size of the platform's small system font, which the caret rectangle leaves room for.
    static constexpr float kSmallSystemFontSize = 12.0f;

    TextInputClient(GLView& view, TextInputSwitch textInputSwitch);
    TextInputClient(const TextInputClient&) = delete;
    TextInputClient& operator=(const TextInputClient&) = delete;

    // Takes the view's present size as the frame the keyboard moves it from: the view's native
    // surface was (re)built.
    void recordOriginalFrame();

    // ---- the view as first responder ----

    // Drops the marked text; false while a text field holds the keyboard.
    bool canBecomeFirstResponder();
    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const { return _holder == Holder::View; }

    // ---- text from the window system ----

    // To the text field that holds the keyboard, else through the dispatcher (the marked text dropped).
    void insertText(std::string_view text);
    void deleteBackward();
    // Text being composed by an input method; sent as typed text by unmarkText.
    void setMarkedText(std::string_view text);
    void unmarkText();
    const std::optional<std::string>& getMarkedText() const { return _markedText; }

    // ---- fixed answers of the text-input protocol ----

    bool hasText() const { return false; }
    Rect caretRectForPosition() const { return _caretRect; }
    bool isKeyboardShown() const { return _keyboardShown; }

    // ---- text fields ----

    void addTextField(NativeTextField* field);
    void removeTextField(NativeTextField* field);
    // A text field became first responder, taking the keyboard from the view or another field.
    void textFieldDidBecomeFirstResponder(NativeTextField* field);
    void textFieldDidResignFirstResponder(NativeTextField* field);

    // ---- keyboard handling ----

    // Frames in view coordinates (points, origin top left).
    void onKeyboardNotification(KeyboardNotice notice, Rect begin, Rect end, float duration);
    // At the start of touches (view points, origin top left) while the keyboard is shown: the first
    // registered text field of the two edit-box classes that is first responder resigns, which
    // closes the keyboard, unless every touch is on that field (on the phone those never reach the
    // view).
    void handleTouchesAfterKeyboardShow(const std::vector<Vec2>& viewPoints);
    // Moves the view's frame up (in portrait) by the distance in design units; there is no animation
    // to see on a desktop, the frame is only recorded.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Runs the stored will-show notice again, for a newly focused field.
    void doAnimationWhenAnotherEditBeClicked();
    const Rect& getViewFrame() const { return _viewFrame; }

    KeyboardFrameSpace getFrameSpace() const;

private:
    enum class Holder { None, View, TextField };

    // The keyboard goes to the holder; its notices go out when it comes up or goes down.
    void takeKeyboard(Holder holder, NativeTextField* field);
    void releaseKeyboard();
    void postKeyboardNotices(KeyboardNotice will, KeyboardNotice did);
    NativeTextField* textFieldHoldingKeyboard() const;

    struct StoredNotice {
        Rect begin;
        Rect end;
        float duration;
    };

    GLView& _view;
    TextInputSwitch _textInputSwitch;
    Holder _holder = Holder::None;
    NativeTextField* _holdingField = nullptr;
    bool _isUseUITextField = true;
    std::optional<std::string> _markedText;
    Rect _caretRect;
    bool _keyboardShown = false;
    std::optional<StoredNotice> _keyboardShowNotification;
    Rect _originalRect;
    Rect _viewFrame;
    std::vector<NativeTextField*> _textFields;
};

} // namespace kovra
