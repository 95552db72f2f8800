// The edit box's platform implementation on Linux: the native text field that takes the typed text,
// and the labels and caret that draw it in the box.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Size.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/native/UIEditBoxImplLinux.h"

#include <memory>
#include <string>

namespace kovra {
class Label;
class LayerColor;
} // namespace kovra

namespace kovra::ui {

// The text is kept by the text field. The text label shows it (or a '*' per character for a
// password) with its letters drawn from 5 points inside the box's left edge (a first letter drawn
// left of its pen moves the text right), cut to whole characters that fit the box: its start while
// idle, its end while editing; the placeholder label shows while the text is empty. The labels
// follow the field at each visit, since typing reaches the field, not this object. Main thread only.
class EditBoxImplLinux : public EditBoxImplOwner {
public:
    // The text's distance from the box's left and right edges, in points.
    static constexpr float kPadding = 5.0f;

    // Puts the labels and the caret into the box as protected children.
    EditBoxImplLinux(EditBox* editBox, const Size& size);
    ~EditBoxImplLinux() override;
    EditBoxImplLinux(const EditBoxImplLinux&) = delete;
    EditBoxImplLinux& operator=(const EditBoxImplLinux&) = delete;

    // A ".fnt" name is a bitmap font whose line is scaled to the size in points (0 or less: the
    // font's own size); any other name asks for a system font.
    void setFont(const std::string& name, int size);
    void setFontColor(const Color4B& color);
    // Until they are set, the placeholder is drawn in the text's font name and size.
    void setPlaceholderFont(const std::string& name, int size);
    void setPlaceholderFontColor(const Color4B& color);
    const std::string& getFontName() const { return _font.name; }
    int getFontSize() const { return _font.size; }
    const Color4B& getFontColor() const { return _fontColor; }
    const std::string& getPlaceholderFontName() const { return _placeholderFont.name; }
    int getPlaceholderFontSize() const { return _placeholderFont.size; }
    const Color4B& getPlaceholderFontColor() const { return _placeholderFontColor; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setInputFlag(EditBox::InputFlag flag);
    EditBox::InputFlag getInputFlag() const { return _inputFlag; }
    void setMaxLength(int maxLength) { _maxLength = maxLength; }
    // False (logged) for text that is not valid UTF-8.
    bool setText(const std::string& text);
    void setContentSize(const Size& size);

    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const { return _native->isEditState(); }
    // Moves the view for the keyboard while editing, and back (distance 0) at any time.
    void doAnimationWhenKeyboardMove(float duration, float distance);
    // The text field follows the box's place in the view; the labels follow the text.
    void visit();

    Label* getLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }
    LayerColor* getCaret() const { return _caret; }
    const UICustomUITextField& getTextField() const { return _native->getTextField(); }

    // ---- what the native side asks ----
    EditBoxDelegate* getDelegate() const override;
    EditBox* getEditBox() const override { return _editBox; }
    int getScriptEditBoxHandler() const override;
    int getMaxLength() const override { return _maxLength; }
    const char* getText() const override;
    void refreshInactiveText() override;
    void onEndEditing() override;

private:
    struct Font {
        std::string name;
        int size = 0;
    };

    // The placeholder's own font name and size, each else the text's.
    Font placeholderFontInUse() const;
    void refreshLabels();
    void placeCaret();
    // Whether the label can draw in the font; a label left without one is emptied.
    static bool applyFont(Label* label, const Font& font);

    EditBox* _editBox; // the owner
    std::unique_ptr<UIEditBoxImplLinux> _native;
    Label* _label = nullptr; // protected children of the box
    Label* _labelPlaceHolder = nullptr;
    LayerColor* _caret = nullptr;
    Font _font;
    Font _placeholderFont;
    bool _labelHasFont = false;
    bool _placeholderHasFont = false;
    Color4B _fontColor = Color4B::WHITE;
    Color4B _placeholderFontColor = Color4B(170, 170, 170, 255);
    std::string _placeHolder;
    EditBox::InputFlag _inputFlag = EditBox::InputFlag::SENSITIVE;
    int _maxLength = -1;
    Size _contentSize;
    // What the labels show, so that a visit redraws them only after a change.
    std::string _shownText;
    bool _shownEditing = false;
};

} // namespace kovra::ui
