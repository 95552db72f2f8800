// The edit box's text field: the text being typed, in a frame over the GL view, holding the keyboard
// while it is first responder.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/platform/TextInputClient.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kovra {

class UICustomUITextField;

// What the text field asks and tells the edit box's native side.
class UICustomUITextFieldDelegate {
public:
    virtual ~UICustomUITextFieldDelegate() = default;

    virtual bool textFieldShouldBeginEditing(UICustomUITextField* field) = 0;
    virtual bool textFieldShouldEndEditing(UICustomUITextField* field) = 0;
    // Whether the last `rangeLength` characters may be replaced by the text.
    virtual bool textFieldShouldChangeCharacters(UICustomUITextField* field, std::size_t rangeLength,
                                                 std::string_view replacement) = 0;
    virtual bool textFieldShouldReturn(UICustomUITextField* field) = 0;
    // The text changed by typing.
    virtual void textChanged() = 0;
};

// Characters of UTF-8 text (code points, not bytes).
std::size_t countCharacters(std::string_view utf8);

// The text's inset from the field's edges: 5 points at the GL view's X scale, in the platform view's
// points.
float textFieldInset(float glViewScaleX, float contentScaleFactor);

// Typing appends at the end; backspace removes the last character. Text that is not valid UTF-8
// is refused. The GL view's text-input client routes the typed text here while the field holds the
// keyboard. Main thread only.
class UICustomUITextField : public NativeTextField {
public:
    explicit UICustomUITextField(const Rect& frame);
    ~UICustomUITextField() override;
    UICustomUITextField(const UICustomUITextField&) = delete;
    UICustomUITextField& operator=(const UICustomUITextField&) = delete;

    const char* getClassName() const override { return "UICustomUITextField"; }

    // The bounds less 5 × the GL view's X scale / its content scale factor on every side.
    Rect textRectForBounds(const Rect& bounds) const;
    Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

    void setFrame(const Rect& frame) { _frame = frame; }
    // In the view's points, origin top left.
    const Rect& getFrame() const override { return _frame; }
    void setText(std::string text) { _text = std::move(text); }
    const std::string& getText() const { return _text; }
    void setTextColor(const Color3B& color) { _textColor = color; }
    const Color3B& getTextColor() const { return _textColor; }
    void setFontSize(float size) { _fontSize = size; }
    float getFontSize() const { return _fontSize; }
    void setHidden(bool hidden) { _hidden = hidden; }
    bool isHidden() const { return _hidden; }
    void setDelegate(UICustomUITextFieldDelegate* delegate) { _delegate = delegate; }

    // Over the GL view: registered with its text-input client.
    void addToView();
    void removeFromSuperview();
    bool hasSuperview() const { return _client != nullptr; }

    // Asks the delegate, then takes the keyboard; false when refused or not over the view.
    bool becomeFirstResponder();
    void resignFirstResponder() override;
    bool isFirstResponder() const override { return _firstResponder; }

    void insertText(std::string_view text) override;
    void deleteBackward() override;

private:
    void replaceLast(std::size_t rangeLength, std::string_view replacement);

    Rect _frame;
    std::string _text;
    Color3B _textColor = Color3B::WHITE;
    float _fontSize = 12.0f;
    bool _hidden = false;
    bool _firstResponder = false;
    UICustomUITextFieldDelegate* _delegate = nullptr;
    TextInputClient* _client = nullptr; // the view's, while over it
};

} // namespace kovra
