// The edit box widget.
#include "engine/widgets/EditBox.h"

#include "engine/core/Log.h"
#include "engine/math/AffineTransform.h"
#include "engine/widgets/EditBoxImplLinux.h"
#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/Scale9Sprite.h"
#include "engine/widgets/WidgetCreate.h"

#include <new>

namespace kovra::ui {
namespace {

constexpr int kBackgroundZOrder = 0;

} // namespace

// Returns null when the normal sprite is null, since initWithSizeAndBackgroundSprite refuses it;
// the pressed and disabled sprites may each be null.
EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                         Scale9Sprite* disabledSprite) {
    EditBox* box = finishCreate(new (std::nothrow) EditBox());
    if (box != nullptr &&
        !box->initWithSizeAndBackgroundSprite(size, normalSprite, pressedSprite, disabledSprite)) {
        return nullptr;
    }
    return box;
}

EditBox* EditBox::create(const Size& size, const std::string& normalImage, TextureResType texType) {
    Scale9Sprite* background = texType == TextureResType::LOCAL
                                   ? Scale9Sprite::create(normalImage)
                                   : Scale9Sprite::createWithSpriteFrameName(normalImage);
    // A failed load leaves background null, so this create returns null through the missing normal
    // sprite and no image name is stored.
    EditBox* box = create(size, background);
    if (box != nullptr) {
        // The name and type are kept only for copySpecialProperties, which rebuilds the background
        // from them in a clone.
        box->_backgroundImage = normalImage;
        box->_backgroundImageType = texType;
    }
    return box;
}

EditBox::EditBox() = default;

EditBox::~EditBox() {
    // Closing the keyboard on the way out posts notices that must not reach this box.
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
    // Runs after the delegate is removed; destroying the implementation detaches the native side
    // from the box before the box's members go.
    _impl.reset();
}

bool EditBox::init() {
    if (!Widget::init()) {
        return false;
    }
    // The implementation adds its labels and caret to this box as protected children, so the box
    // must already be initialised as a widget.
    _impl = std::make_unique<EditBoxImplLinux>(this, getContentSize());
    // Registered here and removed only in the destructor, so keyboard notices reach the box for
    // its whole life.
    IMEDispatcher::sharedDispatcher()->addDelegate(this);
    setTouchEnabled(true);
    return true;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite,
                                              Scale9Sprite* pressedSprite, Scale9Sprite* disabledSprite) {
    if (normalSprite == nullptr) {
        log("EditBox: no background image");
        return false;
    }
    // A null pressed or disabled sprite just leaves that look empty; showLook then falls back to
    // the normal background.
    setBackground(NORMAL, normalSprite);
    setBackground(PRESSED, pressedSprite);
    setBackground(DISABLED, disabledSprite);
    setContentSize(size);
    // A box that is not bright starts with the disabled look.
    showLook(isBright() ? NORMAL : DISABLED);
    return true;
}

void EditBox::setBackground(Look look, Scale9Sprite* sprite) {
    // The old sprite is removed from the protected children first, so replacing a look never
    // leaves two backgrounds drawn.
    if (_backgrounds[look] != nullptr) {
        removeProtectedChild(_backgrounds[look]);
    }
    _backgrounds[look] = sprite;
    if (sprite != nullptr) {
        addProtectedChild(sprite, kBackgroundZOrder);
    }
}

void EditBox::showLook(Look look) {
    // For example, showLook(PRESSED) with no pressed sprite shows the normal background; if the
    // normal one is null too, nothing is shown.
    const Look shown = _backgrounds[look] != nullptr ? look : NORMAL;
    for (int each = 0; each < LOOK_COUNT; ++each) {
        if (_backgrounds[each] != nullptr) {
            _backgrounds[each]->setVisible(each == shown);
        }
    }
}

// ---- text and looks ----

void EditBox::setText(const char* text) {
    // The implementation refuses text that is not valid UTF-8, and that result is dropped here, so
    // the old text stays.
    _impl->setText(text != nullptr ? text : "");
}

const char* EditBox::getText() const {
    return _impl->getText();
}

void EditBox::setFont(const char* fontName, int fontSize) {
    _impl->setFont(fontName != nullptr ? fontName : "", fontSize);
}

void EditBox::setFontName(const char* fontName) {
    // Keeps the current size; setFontSize below keeps the current name.
    setFont(fontName, _impl->getFontSize());
}

void EditBox::setFontSize(int fontSize) {
    _impl->setFont(_impl->getFontName(), fontSize);
}

void EditBox::setFontColor(const Color4B& color) {
    _impl->setFontColor(color);
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    _impl->setPlaceholderFont(fontName != nullptr ? fontName : "", fontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName) {
    setPlaceholderFont(fontName, _impl->getPlaceholderFontSize());
}

void EditBox::setPlaceholderFontSize(int fontSize) {
    _impl->setPlaceholderFont(_impl->getPlaceholderFontName(), fontSize);
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    _impl->setPlaceholderFontColor(color);
}

void EditBox::setPlaceHolder(const char* text) {
    _impl->setPlaceHolder(text != nullptr ? text : "");
}

const char* EditBox::getPlaceHolder() const {
    // Points into the implementation's stored string, so it stays valid only until the placeholder
    // is set again.
    return _impl->getPlaceHolder().c_str();
}

void EditBox::setInputFlag(InputFlag flag) {
    _impl->setInputFlag(flag);
}

void EditBox::setMaxLength(int maxLength) {
    _impl->setMaxLength(maxLength);
}

int EditBox::getMaxLength() const {
    return _impl->getMaxLength();
}

// ---- keyboard ----

void EditBox::openKeyboard() {
    // Otherwise the request is ignored without a log line.
    if (isRunning() && isVisible()) {
        _impl->openKeyboard();
    }
}

void EditBox::closeKeyboard() {
    _impl->closeKeyboard();
}

bool EditBox::isEditing() const {
    return _impl->isEditing();
}

void EditBox::releaseUpEvent() {
    // Retain and autorelease keep the box alive until the pool drains, so openKeyboard still runs
    // on a live object after the listeners.
    retain(); // the click's listeners may remove the box
    autorelease();
    Widget::releaseUpEvent();
    openKeyboard();
}

void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info) {
    if (!isEditing()) {
        return;
    }
    // The box's rectangle in world space, to compare with the keyboard's end rectangle.
    const Rect box =
        RectApplyAffineTransform(Rect(Vec2::ZERO, getContentSize()), getNodeToWorldAffineTransform());
    if (box.intersectsRect(info.end)) {
        // For example, a box whose bottom is at y 100 and a keyboard reaching to y 250 moves the
        // view up by 150.
        _adjustHeight = info.end.getMaxY() - box.getMinY();
        _impl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
    }
}

void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info) {
    // Moves back only if keyboardWillShow moved the view; the implementation passes a zero
    // distance even when editing has ended.
    if (_adjustHeight != 0.0f) {
        _adjustHeight = 0.0f;
        _impl->doAnimationWhenKeyboardMove(info.duration, 0.0f);
    }
}

// ---- node ----

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    for (Scale9Sprite* background : _backgrounds) {
        if (background != nullptr) {
            // Every background is stretched to the new size and centred: a 200 by 40 box puts each
            // one at (100, 20).
            background->setPreferredSize(size);
            background->setPosition(Vec2(size.width / 2, size.height / 2));
        }
    }
    // The check lets this run while _impl is still empty, before init makes it.
    if (_impl != nullptr) {
        _impl->setContentSize(size);
    }
}

void EditBox::setVisible(bool visible) {
    Widget::setVisible(visible);
    if (!visible) {
        // Hiding the box ends editing, so typing can't reach a box that can't be seen.
        closeKeyboard();
    }
}

void EditBox::onEnter() {
    Widget::onEnter();
    // Places the native text field over the box's current place in the view as soon as the box
    // enters the scene.
    _impl->visit();
}

void EditBox::onExit() {
    // The keyboard is closed before the widget leaves the running scene.
    closeKeyboard();
    Widget::onExit();
}

void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Runs before the children are drawn, so labels changed by typing show in this same frame.
    _impl->visit();
    Widget::visit(renderer, parentTransform, parentFlags);
}

void EditBox::onPressStateChangedToNormal() {
    showLook(NORMAL);
}

void EditBox::onPressStateChangedToPressed() {
    showLook(PRESSED);
}

void EditBox::onPressStateChangedToDisabled() {
    showLook(DISABLED);
}

// ---- cloning ----

Widget* EditBox::createCloneInstance() {
    return finishCreate(new (std::nothrow) EditBox());
}

void EditBox::copySpecialProperties(Widget* model) {
    auto* box = dynamic_cast<EditBox*>(model);
    if (box == nullptr) {
        return;
    }
    // The background can be rebuilt only from an image name; a box made from sprites has no name
    // to load.
    if (!box->_backgroundImage.empty()) {
        const bool local = box->_backgroundImageType == TextureResType::LOCAL;
        setBackground(NORMAL, local ? Scale9Sprite::create(box->_backgroundImage)
                                    : Scale9Sprite::createWithSpriteFrameName(box->_backgroundImage));
        _backgroundImage = box->_backgroundImage;
        _backgroundImageType = box->_backgroundImageType;
        // Sizes and centres the new background to this box's current size.
        setContentSize(getContentSize());
        showLook(isBright() ? NORMAL : DISABLED);
    } else if (box->_backgrounds[NORMAL] != nullptr) {
        log("EditBox: a copy of an edit box made from sprites has no background");
    }
    const EditBoxImplLinux& impl = box->getImpl();
    // The text font is set before the placeholder font, which falls back to the text's name and
    // size.
    _impl->setFont(impl.getFontName(), impl.getFontSize());
    _impl->setFontColor(impl.getFontColor());
    _impl->setPlaceholderFont(impl.getPlaceholderFontName(), impl.getPlaceholderFontSize());
    _impl->setPlaceholderFontColor(impl.getPlaceholderFontColor());
    _impl->setPlaceHolder(impl.getPlaceHolder());
    _impl->setInputFlag(impl.getInputFlag());
    _impl->setMaxLength(impl.getMaxLength());
    // The text goes in after the flag and fonts, so it is drawn with the copied settings.
    _impl->setText(impl.getText());
    // Both handlers are shared with the model, and the delegate is not retained.
    _delegate = box->_delegate;
    _scriptEditBoxHandler = box->_scriptEditBoxHandler;
}

} // namespace kovra::ui
