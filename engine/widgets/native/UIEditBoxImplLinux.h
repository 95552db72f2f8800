// The edit box's native side: the text field it opens the keyboard with, and the owner contracts it
// reports to.
#pragma once

#include "engine/widgets/native/UICustomUITextField.h"

#include <memory>
#include <string>

namespace kovra {
namespace ui {

class EditBox;

// Hears an edit box's editing.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* editBox) {}
    virtual void editBoxEditingDidEnd(EditBox* editBox) {}
    virtual void editBoxTextChanged(EditBox* editBox, const std::string& text) {}
    virtual void editBoxReturn(EditBox* editBox) = 0;
};

} // namespace ui

// The edit box's platform implementation, as the native side reaches it.
class EditBoxImplOwner {
public:
    virtual ~EditBoxImplOwner() = default;

    virtual ui::EditBoxDelegate* getDelegate() const = 0;
    virtual ui::EditBox* getEditBox() const = 0;
    // The edit box's script handler; 0 for none.
    virtual int getScriptEditBoxHandler() const = 0;
    // In characters; negative for no limit.
    virtual int getMaxLength() const = 0;
    virtual const char* getText() const = 0;
    // Shows the text while not editing.
    virtual void refreshInactiveText() = 0;
    virtual void onEndEditing() = 0;
};

// The payload of a script event of kind COMMON, as the edit box sends it.
struct CommonScriptData {
    int handler = 0;
    char eventName[64] = {};
    void* eventSource = nullptr;
    char eventSourceClassName[64] = {};
};

// Whether a change leaves the text within the limit: the current text's characters, less the
// characters replaced, plus the replacement's, at most the maximum; any change when it is negative.
// Counted in characters, so that a letter of several bytes counts once.
bool fitsMaxLength(int maxLength, std::string_view current, std::size_t rangeLength,
                   std::string_view replacement);

// The text field starts hidden, white on clear, its font two thirds of the frame's height. Main
// thread only.
class UIEditBoxImplLinux : public UICustomUITextFieldDelegate {
public:
    UIEditBoxImplLinux(const Rect& frame, EditBoxImplOwner* owner);
    ~UIEditBoxImplLinux() override;
    UIEditBoxImplLinux(const UIEditBoxImplLinux&) = delete;
    UIEditBoxImplLinux& operator=(const UIEditBoxImplLinux&) = delete;

    UICustomUITextField& getTextField() { return _textField; }
    const UICustomUITextField& getTextField() const { return _textField; }
    bool isEditState() const { return _editState; }
    // Null lets an owner that is going away close the keyboard without being called back.
    void setEditBox(EditBoxImplOwner* owner) { _editBox = owner; }

    void setPosition(const Vec2& position);
    void setContentSize(const Size& size);
    void visit() {}
    // The field goes over the GL view and takes the keyboard.
    void openKeyboard();
    void closeKeyboard();

    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void animationSelector();

    bool textFieldShouldBeginEditing(UICustomUITextField* field) override;
    bool textFieldShouldEndEditing(UICustomUITextField* field) override;
    bool textFieldShouldChangeCharacters(UICustomUITextField* field, std::size_t rangeLength,
                                         std::string_view replacement) override;
    bool textFieldShouldReturn(UICustomUITextField* field) override;
    void textChanged() override;

private:
    void sendScriptEvent(const char* name) const;
    TextInputClient* textInputClient() const;

    UICustomUITextField _textField;
    EditBoxImplOwner* _editBox; // borrowed
    bool _editState = false;
    // Lets a deferred call find out that the wrapper is gone.
    std::shared_ptr<UIEditBoxImplLinux*> _self;
};

} // namespace kovra
