// The edit box's text field.
#include "engine/widgets/native/UICustomUITextField.h"

#include "engine/core/ConvertUTF.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"

#include <algorithm>

namespace kovra {
namespace {

// UTF-8 continuation bytes have 10 as their top two bits, so masking with 0xC0 leaves 0x80 only
// for them; 0xA9 gives 0x80, while a lead byte such as 0xC3 gives 0xC0.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where the last `count` characters start.
std::size_t startOfLastCharacters(std::string_view utf8, std::size_t count) {
    // Walks back from the end and counts one character at each lead byte; for "aé" (61 C3 A9) and
    // a count of 1, it passes A9, stops at C3 and returns 1. A count of 0 returns the size, and a
    // count above the character total stops at 0.
    std::size_t position = utf8.size();
    while (count > 0 && position > 0) {
        --position;
        if (!isContinuationByte(utf8[position])) {
            --count;
        }
    }
    return position;
}

} // namespace

std::size_t countCharacters(std::string_view utf8) {
    // Counts only lead bytes, so "aé" gives 2 although it is 3 bytes.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return !isContinuationByte(c); }));
}

float textFieldInset(float glViewScaleX, float contentScaleFactor) {
    // A scale factor of zero or less is treated as 1; for an X scale of 2 and a factor of 2 the
    // inset is 5.
    return 5.0f * glViewScaleX / (contentScaleFactor > 0.0f ? contentScaleFactor : 1.0f);
}

UICustomUITextField::UICustomUITextField(const Rect& frame) : _frame(frame) {}

UICustomUITextField::~UICustomUITextField() {
    removeFromSuperview();
}

Rect UICustomUITextField::textRectForBounds(const Rect& bounds) const {
    // Without a GL view the inset falls back to 5.
    const GLView* view = Director::getInstance()->getOpenGLView();
    const float padding = view != nullptr ? textFieldInset(view->getScaleX(), view->getContentScaleFactor())
                                          : textFieldInset(1.0f, 1.0f);
    // Each side loses the padding, so 100 × 30 bounds with padding 5 become a rect at +5, +5 of
    // size 90 × 20.
    return Rect(bounds.origin.x + padding, bounds.origin.y + padding, bounds.size.width - 2 * padding,
                bounds.size.height - 2 * padding);
}

void UICustomUITextField::addToView() {
    // Already registered: the field is not added to the client a second time.
    if (_client != nullptr) {
        return;
    }
    const GLView* view = Director::getInstance()->getOpenGLView();
    _client = view != nullptr ? view->getTextInputClient() : nullptr;
    if (_client != nullptr) {
        _client->addTextField(this);
    }
}

void UICustomUITextField::removeFromSuperview() {
    if (_client == nullptr) {
        return;
    }
    // The field drops the keyboard here without asking the delegate or calling
    // textFieldDidResignFirstResponder.
    TextInputClient* client = _client;
    _client = nullptr;
    _firstResponder = false;
    client->removeTextField(this);
}

bool UICustomUITextField::becomeFirstResponder() {
    // Returns true without asking the delegate again.
    if (_firstResponder) {
        return true;
    }
    // Fails while not registered with a client; the delegate can also veto.
    if (_client == nullptr || (_delegate != nullptr && !_delegate->textFieldShouldBeginEditing(this))) {
        return false;
    }
    _firstResponder = true;
    _client->textFieldDidBecomeFirstResponder(this);
    return true;
}

void UICustomUITextField::resignFirstResponder() {
    // A veto from the delegate leaves the field holding the keyboard.
    if (!_firstResponder || (_delegate != nullptr && !_delegate->textFieldShouldEndEditing(this))) {
        return;
    }
    _firstResponder = false;
    if (_client != nullptr) {
        _client->textFieldDidResignFirstResponder(this);
    }
}

void UICustomUITextField::insertText(std::string_view text) {
    // The return key inserts nothing, and the delegate's answer is ignored.
    if (text == "\n") {
        if (_delegate != nullptr) {
            _delegate->textFieldShouldReturn(this);
        }
        return;
    }
    // A range length of 0 makes this a pure append.
    if (!text.empty() && isLegalUTF8String(text)) {
        replaceLast(0, text);
    }
}

void UICustomUITextField::deleteBackward() {
    if (!_text.empty()) {
        replaceLast(1, {});
    }
}

void UICustomUITextField::replaceLast(std::size_t rangeLength, std::string_view replacement) {
    // A veto leaves the text untouched, and textChanged is not called.
    if (_delegate != nullptr && !_delegate->textFieldShouldChangeCharacters(this, rangeLength, replacement)) {
        return;
    }
    _text.erase(startOfLastCharacters(_text, rangeLength));
    _text.append(replacement);
    if (_delegate != nullptr) {
        _delegate->textChanged();
    }
}

} // namespace kovra
