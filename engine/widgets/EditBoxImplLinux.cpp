// The edit box's platform implementation on Linux.
#include "engine/widgets/EditBoxImplLinux.h"

#include "engine/core/ConvertUTF.h"
#include "engine/core/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/widgets/NativeViewFrame.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kovra::ui {
namespace {

constexpr int kTextZOrder = 1;
constexpr float kCaretWidth = 2.0f;
constexpr float kCaretBlinkSeconds = 1.0f;

bool isBitmapFontName(const std::string& name) {
    constexpr std::string_view suffix = ".fnt";
    if (name.size() < suffix.size()) {
        return false;
    }
    // Compares the last four characters without regard to case: "Title.FNT" counts as a bitmap
    // font, and any name shorter than ".fnt" does not.
    return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Where each character of UTF-8 text starts, then the text's end.
std::vector<std::size_t> characterBoundaries(const std::string& text) {
    std::vector<std::size_t> boundaries;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes have the form 10xxxxxx and are skipped: "aé" (bytes 61, C3, A9) gives
        // boundaries 0, 1 and 3, and empty text gives just 0.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            boundaries.push_back(i);
        }
    }
    boundaries.push_back(text.size());
    return boundaries;
}

// Where the label's letters are drawn, in its points: from the pen's start, or the first letter's
// left where a negative offset takes it further, to the text's end.
struct LetterReach {
    float left = 0.0f;
    float right = 0.0f;
};

LetterReach letterReach(Label& label) {
    // Starts from the pen's origin and the label's width, then widens to each letter that has a
    // valid definition.
    LetterReach reach{0.0f, label.getContentSize().width};
    for (int index = 0; index < label.getStringLength(); ++index) {
        const Label::LetterInfo* letter = label.getLetterInfo(index);
        if (letter != nullptr && letter->def.validDefinition) {
            reach.left = std::min(reach.left, letter->position.x);
            // For example, a first letter at x -2 and a label 50 wide give a reach from -2 to 50,
            // so a width of 52.
            reach.right = std::max(reach.right, letter->position.x + letter->contentSize.width);
        }
    }
    return reach;
}

// The width the letters are drawn over, in the box's points.
float shownWidth(Label& label) {
    const LetterReach reach = letterReach(label);
    return (reach.right - reach.left) * label.getScaleX();
}

// The label's letters start at the inset, however far the first one reaches left of its pen.
void placeAtInset(Label& label, float inset) {
    // With a left reach of -2, a scale of 0.5 and an inset of 5, the label goes to x 6, so its
    // first drawn pixel is at 5.
    label.setPositionX(inset - letterReach(label).left * label.getScaleX());
}

// The most whole characters of the text, from its end or from its start, that the label shows
// within the width.
std::string fitText(Label& label, const std::string& text, float width, bool keepEnd) {
    label.setString(text);
    // Leaves the label holding the whole text when it fits; the caller sets the string again in
    // any case.
    if (shownWidth(label) <= width) {
        return text;
    }
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    // The final boundary is the text's end, so there is one boundary more than there are
    // characters.
    const std::size_t characters = boundaries.size() - 1;
    const auto piece = [&](std::size_t kept) {
        // A count of zero gives the empty string from either end, since boundaries[characters] is
        // the text's size.
        return keepEnd ? text.substr(boundaries[characters - kept]) : text.substr(0, boundaries[kept]);
    };
    std::size_t fits = 0;
    std::size_t tooMany = characters;
    // Binary search that keeps fits at a count known to fit and tooMany at one known not to; for
    // 10 characters it tries 5 first and stops when the two differ by one.
    while (tooMany - fits > 1) {
        const std::size_t middle = fits + (tooMany - fits) / 2;
        label.setString(piece(middle));
        (shownWidth(label) <= width ? fits : tooMany) = middle;
    }
    return piece(fits);
}

Label* makeLabel() {
    auto* label = new Label();
    // The box holds the label as a protected child once the constructor adds it.
    label->autorelease();
    // The anchor at the left middle makes x the text's left edge and y its vertical centre.
    label->setAnchorPoint(Vec2(0.0f, 0.5f));
    return label;
}

} // namespace

EditBoxImplLinux::EditBoxImplLinux(EditBox* editBox, const Size& size)
    : _editBox(editBox), _native(std::make_unique<UIEditBoxImplLinux>(Rect(Vec2::ZERO, size), this)),
      _label(makeLabel()), _labelPlaceHolder(makeLabel()),
      _caret(LayerColor::create(Color4B::WHITE, kCaretWidth, 0.0f)) {
    _caret->setVisible(false);
    _editBox->addProtectedChild(_label, kTextZOrder);
    _editBox->addProtectedChild(_labelPlaceHolder, kTextZOrder);
    _editBox->addProtectedChild(_caret, kTextZOrder);
    // Pushes the default colours into the labels and caret, which start with the label defaults.
    setFontColor(_fontColor);
    setPlaceholderFontColor(_placeholderFontColor);
    // Runs last, once the labels exist; with no font set yet both labels stay hidden.
    setContentSize(size);
}

EditBoxImplLinux::~EditBoxImplLinux() {
    // The box is going away: the keyboard closes without calling it back.
    _native->setEditBox(nullptr);
}

// ---- settings ----

EditBoxImplLinux::Font EditBoxImplLinux::placeholderFontInUse() const {
    // For example, an empty placeholder name with size 0 and a text font "a.fnt" of size 20 draws
    // the placeholder in "a.fnt" at 20.
    return Font{_placeholderFont.name.empty() ? _font.name : _placeholderFont.name,
                _placeholderFont.size > 0 ? _placeholderFont.size : _font.size};
}

bool EditBoxImplLinux::applyFont(Label* label, const Font& font) {
    if (font.name.empty()) {
        return false;
    }
    if (!isBitmapFontName(font.name)) {
        label->setSystemFontName(font.name);
        label->setSystemFontSize(static_cast<float>(font.size));
        return true;
    }
    // The font file is loaded only when it differs from the label's current one; a failed load
    // makes the label unusable.
    if (label->getBMFontFilePath() != font.name && !label->setBMFontFilePath(font.name)) {
        return false;
    }
    const float lineHeight = label->getCommonLineHeight();
    // Scales a line to the requested points: size 24 with a line height of 32 gives 0.75; a size
    // of 0 or less keeps 1.
    label->setScale(font.size > 0 && lineHeight > 0.0f ? static_cast<float>(font.size) / lineHeight : 1.0f);
    return true;
}

void EditBoxImplLinux::setFont(const std::string& name, int size) {
    _font = Font{name, size};
    _labelHasFont = applyFont(_label, _font);
    // The placeholder is applied again because it may take its name or size from the text font.
    _placeholderHasFont = applyFont(_labelPlaceHolder, placeholderFontInUse());
    // An empty name is not logged; it just leaves the label hidden.
    if (!_labelHasFont && !name.empty()) {
        log("EditBox: the bitmap font %s can't be had, so no text is drawn", name.c_str());
    }
    refreshLabels();
}

void EditBoxImplLinux::setFontColor(const Color4B& color) {
    _fontColor = color;
    _label->setColor(Color3B(color));
    _label->setOpacity(color.a);
    // The caret takes the text's colour and opacity.
    _caret->setColor(Color3B(color));
    _caret->setOpacity(color.a);
}

void EditBoxImplLinux::setPlaceholderFont(const std::string& name, int size) {
    _placeholderFont = Font{name, size};
    _placeholderHasFont = applyFont(_labelPlaceHolder, placeholderFontInUse());
    if (!_placeholderHasFont && !name.empty()) {
        log("EditBox: the bitmap font %s can't be had, so no placeholder is drawn", name.c_str());
    }
    refreshLabels();
}

void EditBoxImplLinux::setPlaceholderFontColor(const Color4B& color) {
    _placeholderFontColor = color;
    _labelPlaceHolder->setColor(Color3B(color));
    _labelPlaceHolder->setOpacity(color.a);
}

void EditBoxImplLinux::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    refreshLabels();
}

void EditBoxImplLinux::setInputFlag(EditBox::InputFlag flag) {
    _inputFlag = flag;
    refreshLabels();
}

bool EditBoxImplLinux::setText(const std::string& text) {
    if (!isLegalUTF8String(text)) {
        log("EditBox: the text is not valid UTF-8 and is not taken");
        return false;
    }
    // The text field owns the text; no maximum length is applied here.
    _native->getTextField().setText(text);
    refreshLabels();
    return true;
}

void EditBoxImplLinux::setContentSize(const Size& size) {
    _contentSize = size;
    // Both labels sit at mid height, so their left-middle anchor centres them vertically.
    _label->setPosition(Vec2(kPadding, size.height / 2));
    _labelPlaceHolder->setPosition(Vec2(kPadding, size.height / 2));
    refreshLabels();
}

// ---- keyboard ----

void EditBoxImplLinux::openKeyboard() {
    // Moves the native field to the box's current place before the keyboard opens.
    visit();
    _native->openKeyboard();
    refreshLabels();
}

void EditBoxImplLinux::closeKeyboard() {
    _native->closeKeyboard();
    refreshLabels();
}

void EditBoxImplLinux::doAnimationWhenKeyboardMove(float duration, float distance) {
    // Moves that bring the view back (distance 0 or less) pass even after editing ends, so the
    // view is never left moved.
    if (isEditing() || distance <= 0.0f) {
        _native->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

void EditBoxImplLinux::visit() {
    const Rect frame = nativeViewFrameInPoints(_editBox);
    _native->setPosition(frame.origin);
    _native->setContentSize(frame.size);
    // Compares with what was last drawn, so a visit with no typing does not lay the labels out
    // again.
    if (_native->getTextField().getText() != _shownText || isEditing() != _shownEditing) {
        refreshLabels();
    }
}

// ---- drawing the text ----

void EditBoxImplLinux::refreshLabels() {
    const std::string& text = _native->getTextField().getText();
    const bool editing = isEditing();
    // The width left inside the padding: a box 200 wide gives 190, and one narrower than 10 gives
    // 0.
    const float width = std::max(0.0f, _contentSize.width - 2 * kPadding);
    // A password shows one '*' per character, not per byte.
    const std::string shown =
        _inputFlag == EditBox::InputFlag::PASSWORD ? std::string(countCharacters(text), '*') : text;
    // A label without a font stays empty and hidden: laid out, it would ask for a system font.
    if (_labelHasFont) {
        // While editing the end of the text is kept, so the newest characters stay in view; when
        // idle the start is kept.
        _label->setString(fitText(*_label, shown, width, editing));
        placeAtInset(*_label, kPadding);
    }
    if (_placeholderHasFont) {
        _labelPlaceHolder->setString(fitText(*_labelPlaceHolder, _placeHolder, width, false));
        placeAtInset(*_labelPlaceHolder, kPadding);
    }
    _label->setVisible(_labelHasFont && !text.empty());
    _labelPlaceHolder->setVisible(_placeholderHasFont && text.empty());
    // The caret shows at once after every change, then blinks.
    _caret->stopAllActions();
    _caret->setVisible(editing);
    if (editing) {
        constexpr float half = kCaretBlinkSeconds / 2;
        _caret->runAction(RepeatForever::create(Sequence::create(
            DelayTime::create(half), Hide::create(), DelayTime::create(half), Show::create(), nullptr)));
    }
    // The snapshot visit compares against on the next frame.
    _shownText = text;
    _shownEditing = editing;
    placeCaret();
}

// Just after the text, as tall as a line of it.
void EditBoxImplLinux::placeCaret() {
    // Uses the font size in points if set, else the label's scaled line height.
    float height =
        _font.size > 0 ? static_cast<float>(_font.size) : _label->getCommonLineHeight() * _label->getScaleY();
    if (height <= 0.0f) {
        // With neither known, the caret is two thirds of the box's height: 26.7 points in a box 40
        // tall.
        height = _contentSize.height * 2.0f / 3.0f;
    }
    const float textWidth = _label->isVisible() ? shownWidth(*_label) : 0.0f;
    _caret->setContentSize(Size(kCaretWidth, height));
    // Just right of the drawn text, centred vertically; with the text label hidden, at the
    // padding.
    _caret->setPosition(Vec2(kPadding + textWidth, (_contentSize.height - height) / 2));
}

// ---- what the native side asks ----

EditBoxDelegate* EditBoxImplLinux::getDelegate() const {
    return _editBox->getDelegate();
}

int EditBoxImplLinux::getScriptEditBoxHandler() const {
    return _editBox->getScriptEditBoxHandler();
}

const char* EditBoxImplLinux::getText() const {
    // Points into the text field's string, so it changes or goes invalid when the text does.
    return _native->getTextField().getText().c_str();
}

void EditBoxImplLinux::refreshInactiveText() {
    // Called from the native side when its text changes outside typing, so the labels redraw at
    // once.
    refreshLabels();
}

void EditBoxImplLinux::onEndEditing() {
    // Redraws with editing over, so the caret hides and the text shows its start again.
    refreshLabels();
}

} // namespace kovra::ui
