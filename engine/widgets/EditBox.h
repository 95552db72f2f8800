// The edit box: one line of text on a nine-sliced background that takes the keyboard when clicked.
#pragma once

#include "engine/math/Color.h"
#include "engine/platform/IMEDispatcher.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/native/UIEditBoxImplLinux.h"

#include <memory>
#include <string>

namespace kovra::ui {

class EditBoxImplLinux;
class Scale9Sprite;

// A click opens the keyboard: typed text goes into the box's text field until return, a touch
// outside it, or closeKeyboard. The delegate hears editing begin, each change with the new text,
// and at the end editing end and then return; a script handler gets the same as script events
// "began", "changed", "ended" and "return". The text is drawn with a bitmap font (a ".fnt" file
// given to setFont; any other name asks for a system font, which this engine does not draw yet),
// its end in view while editing, with a blinking caret. The maximum length counts characters.
// Main thread only.
class EditBox : public Widget, public IMEDelegate {
public:
    // PASSWORD shows a '*' for every character; SENSITIVE shows the text.
    enum class InputFlag { PASSWORD = 0, SENSITIVE = 1 };

    // Autoreleased, or null. The pressed and disabled looks are optional.
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite,
                           Scale9Sprite* pressedSprite = nullptr, Scale9Sprite* disabledSprite = nullptr);
    // The background from an image file or a sprite frame, nine-sliced in thirds.
    static EditBox* create(const Size& size, const std::string& normalImage,
                           TextureResType texType = TextureResType::LOCAL);
    ~EditBox() override;

    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite,
                                         Scale9Sprite* pressedSprite = nullptr,
                                         Scale9Sprite* disabledSprite = nullptr);

    // Not retained.
    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }
    void registerScriptEditBoxHandler(int handler) { _scriptEditBoxHandler = handler; }
    void unregisterScriptEditBoxHandler() { _scriptEditBoxHandler = 0; }
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    // Null is taken as empty; text that is not valid UTF-8 is refused with a log line.
    void setText(const char* text);
    const char* getText() const;
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color4B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color4B& color);
    // Shown while the text is empty.
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const;
    void setInputFlag(InputFlag flag);
    // In characters; negative for no limit. Text already there is kept.
    void setMaxLength(int maxLength);
    int getMaxLength() const;

    // Only while the box is in a running scene and has a GL view to type into.
    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const;

    // The platform implementation that holds the text field and draws the text.
    EditBoxImplLinux& getImpl() const { return *_impl; }

    // ---- node ----
    bool init() override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // ---- keyboard notices: the view moves when the keyboard would cover the box being edited ----
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;

protected:
    EditBox();

    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void releaseUpEvent() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    enum Look { NORMAL = 0, PRESSED = 1, DISABLED = 2, LOOK_COUNT = 3 };

    // The background of the look, else the normal one, shown alone.
    void showLook(Look look);
    void setBackground(Look look, Scale9Sprite* sprite);

    std::unique_ptr<EditBoxImplLinux> _impl;
    Scale9Sprite* _backgrounds[LOOK_COUNT] = {}; // protected children
    std::string _backgroundImage;                // when made from an image, for clones
    TextureResType _backgroundImageType = TextureResType::LOCAL;
    EditBoxDelegate* _delegate = nullptr;
    int _scriptEditBoxHandler = 0;
    float _adjustHeight = 0.0f; // how far the view was moved for the keyboard
};

} // namespace kovra::ui
