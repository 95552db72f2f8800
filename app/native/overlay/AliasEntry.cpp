// Typing a player name.
#include "app/native/overlay/AliasEntry.h"

#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"

namespace kovra {
namespace {

// Appended to the shown text only while the entry is open.
constexpr char kCaret = '_';

// Does nothing when no Director exists yet. Otherwise it asks the GL view, if there is one, to
// show or hide the keyboard.
void setKeyboard(bool open) {
    if (!Director::hasInstance()) {
        return;
    }
    if (GLView* view = Director::getInstance()->getOpenGLView()) {
        view->setIMEKeyboardState(open);
    }
}

// Accepts space (0x20) through '~' (0x7e). DEL and every byte of a multi-byte character fail,
// whether char is signed or not.
bool isPrintableAscii(char c) {
    return c >= 0x20 && c < 0x7f;
}

} // namespace

AliasEntry::AliasEntry(std::function<void()> changed, std::function<void()> submitted)
    : _changed(std::move(changed)), _submitted(std::move(submitted)) {}

// Closing here detaches the delegate from the dispatcher and gives back the keyboard before the
// entry is destroyed.
AliasEntry::~AliasEntry() {
    close();
}

void AliasEntry::open() {
    // The guard keeps a second open from attaching the delegate to the dispatcher twice.
    if (_open) {
        return;
    }
    _open = true;
    IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
    setKeyboard(true);
}

void AliasEntry::close() {
    if (!_open) {
        return;
    }
    _open = false;
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
    setKeyboard(false);
}

void AliasEntry::setText(std::string text) {
    _text = std::move(text);
    if (_changed) {
        _changed();
    }
}

std::string AliasEntry::shownText() const {
    // For example, "Ann" shows as "Ann_" while open and as "Ann" once closed.
    return _open ? _text + kCaret : _text;
}

// Letters beyond the longest name, and anything but printable ASCII, are not taken; a return in the
// middle of a pasted text submits what came before it.
void AliasEntry::insertText(const char* text, std::size_t length) {
    // The change is reported once per call, not once per character. For example, pasting "Bo\nb"
    // adds "Bo", reports the change, submits and drops the "b".
    bool changed = false;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            if (changed && _changed) {
                _changed();
            }
            if (_submitted) {
                _submitted();
            }
            return;
        }
        if (isPrintableAscii(text[i]) && _text.size() < kLongest) {
            _text.push_back(text[i]);
            changed = true;
        }
    }
    if (changed && _changed) {
        _changed();
    }
}

void AliasEntry::deleteBackward() {
    // Backspace on empty text changes nothing and reports nothing.
    if (_text.empty()) {
        return;
    }
    _text.pop_back();
    if (_changed) {
        _changed();
    }
}

} // namespace kovra
