// The edit box's native side.
#include "engine/widgets/native/UIEditBoxImplLinux.h"

#include "engine/core/Scheduler.h"
#include "engine/core/ScriptEngine.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"

#include <cstring>

namespace kovra {

// Example: a limit of 5 with "abcd" allows replacing 1 character by "" (3 ≤ 5) but refuses
// appending "xy" (6 > 5).
bool fitsMaxLength(int maxLength, std::string_view current, std::size_t rangeLength,
                   std::string_view replacement) {
    if (maxLength < 0) {
        return true;
    }
    // The min keeps a range longer than the text from wrapping the unsigned subtraction.
    const std::size_t kept = countCharacters(current) - std::min(rangeLength, countCharacters(current));
    return kept + countCharacters(replacement) <= static_cast<std::size_t>(maxLength);
}

UIEditBoxImplLinux::UIEditBoxImplLinux(const Rect& frame, EditBoxImplOwner* owner)
    : _textField(frame), _editBox(owner), _self(std::make_shared<UIEditBoxImplLinux*>(this)) {
    _textField.setTextColor(Color3B::WHITE);
    // A frame 30 high gives a font size of 20.
    _textField.setFontSize(frame.size.height * 2.0f / 3.0f);
    _textField.setHidden(true);
    _textField.setDelegate(this);
}

UIEditBoxImplLinux::~UIEditBoxImplLinux() {
    *_self = nullptr;
    _textField.resignFirstResponder();
    _textField.removeFromSuperview();
}

void UIEditBoxImplLinux::setPosition(const Vec2& position) {
    _textField.setFrame(Rect(position, _textField.getFrame().size));
}

void UIEditBoxImplLinux::setContentSize(const Size& size) {
    _textField.setFrame(Rect(_textField.getFrame().origin, size));
}

void UIEditBoxImplLinux::openKeyboard() {
    // Registering first is required, because becomeFirstResponder fails while the field has no
    // client.
    _textField.addToView();
    _textField.becomeFirstResponder();
}

void UIEditBoxImplLinux::closeKeyboard() {
    // Resigning before removal lets the end-editing reports run while the field is still
    // registered.
    _textField.resignFirstResponder();
    _textField.removeFromSuperview();
}

TextInputClient* UIEditBoxImplLinux::textInputClient() const {
    const GLView* view = Director::getInstance()->getOpenGLView();
    return view != nullptr ? view->getTextInputClient() : nullptr;
}

void UIEditBoxImplLinux::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    if (TextInputClient* client = textInputClient()) {
        client->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

void UIEditBoxImplLinux::animationSelector() {
    if (TextInputClient* client = textInputClient()) {
        client->doAnimationWhenAnotherEditBeClicked();
    }
}

// ---- the text field's questions ----

bool UIEditBoxImplLinux::textFieldShouldBeginEditing(UICustomUITextField*) {
    _editState = true;
    TextInputClient* client = textInputClient();
    // The animation is deferred only when the keyboard is already shown.
    if (client != nullptr && client->isKeyboardShown()) {
        // Once this call is over, as the platform's zero-delay perform does.
        Director::getInstance()->getScheduler()->performFunctionInEngineThread([self = _self] {
            if (*self != nullptr) {
                (*self)->animationSelector();
            }
        });
    }
    // Without an owner, no delegate call is made, but the edit state and the "began" event still
    // happen.
    if (ui::EditBoxDelegate* delegate = _editBox != nullptr ? _editBox->getDelegate() : nullptr) {
        delegate->editBoxEditingDidBegin(_editBox->getEditBox());
    }
    sendScriptEvent("began");
    return true;
}

bool UIEditBoxImplLinux::textFieldShouldEndEditing(UICustomUITextField*) {
    // Without an owner, ending is allowed and nothing is reported.
    _editState = false;
    if (_editBox == nullptr) {
        return true;
    }
    // Order: inactive text first, then the delegate's end and return calls, the "ended" and
    // "return" script events, and onEndEditing last.
    _editBox->refreshInactiveText();
    if (ui::EditBoxDelegate* delegate = _editBox->getDelegate()) {
        delegate->editBoxEditingDidEnd(_editBox->getEditBox());
        delegate->editBoxReturn(_editBox->getEditBox());
    }
    sendScriptEvent("ended");
    sendScriptEvent("return");
    _editBox->onEndEditing();
    return true;
}

bool UIEditBoxImplLinux::textFieldShouldChangeCharacters(UICustomUITextField* field, std::size_t rangeLength,
                                                         std::string_view replacement) {
    if (_editBox == nullptr) {
        return true;
    }
    // A null text from the owner counts as empty.
    const char* current = _editBox->getText();
    return fitsMaxLength(_editBox->getMaxLength(), current != nullptr ? current : "", rangeLength,
                         replacement);
}

bool UIEditBoxImplLinux::textFieldShouldReturn(UICustomUITextField* field) {
    if (field == &_textField) {
        // Resigning triggers textFieldShouldEndEditing, so the return is reported there; the false
        // result is ignored by the field.
        _textField.resignFirstResponder();
    }
    return false;
}

void UIEditBoxImplLinux::textChanged() {
    if (_editBox == nullptr) {
        return;
    }
    if (ui::EditBoxDelegate* delegate = _editBox->getDelegate()) {
        delegate->editBoxTextChanged(_editBox->getEditBox(), _editBox->getText());
    }
    sendScriptEvent("changed");
}

void UIEditBoxImplLinux::sendScriptEvent(const char* name) const {
    ScriptEngineProtocol* engine = ScriptEngineManager::installedEngine();
    // A handler of 0 or no installed engine sends nothing.
    const int handler = _editBox != nullptr ? _editBox->getScriptEditBoxHandler() : 0;
    if (engine == nullptr || handler == 0) {
        return;
    }
    CommonScriptData data;
    data.handler = handler;
    // Copying at most 63 bytes keeps the array's final zero, so longer names are cut off.
    std::strncpy(data.eventName, name, sizeof data.eventName - 1);
    data.eventSource = _editBox->getEditBox();
    // The event points at the local data, which lives only for this call.
    ScriptEvent event{ScriptEventType::COMMON, &data};
    engine->sendEvent(&event);
}

} // namespace kovra
