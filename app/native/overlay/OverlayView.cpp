// The system views' panel, text, content and buttons.
#include "app/native/overlay/OverlayView.h"

#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayStyle.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "game/shell/DoubleLabel.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kovra {
namespace {

constexpr float kViewBorder = 3.0f;
// Margins and button sizes are shares of the panel, not of the window, so they follow the
// widthShare and heightShare given to initWithTitle.
constexpr float kMarginShare = 0.05f;       // of the panel's width, at each side
constexpr float kButtonHeightShare = 0.16f; // of the panel's height
constexpr float kButtonWidthShare = 0.3f;   // of the panel's width, at the least
constexpr float kButtonGapShare = 0.04f;    // of the panel's width
// The gap after a line is 20% of its readable line height. For example, text at 0.06 on a
// 600-point window is followed by 0.06 × 600 × 0.2 = 7.2 points.
constexpr float kLineGapShare = 0.2f;       // of a line's height

float scaledHeight(const DoubleLabel* label) {
    return label->getContentSize().height * label->getScaleY();
}

} // namespace

// The view covers the whole window with the translucent backdrop. It then centres a panel of
// widthShare by heightShare of the window, and everything else is placed in panel points.
bool OverlayView::initWithTitle(std::string_view title, Color3B tint, float widthShare, float heightShare) {
    if (!Node::init()) {
        return false;
    }
    _title = std::string(title);
    _tint = tint;
    const Size window = Director::getInstance()->getWinSize();
    setContentSize(window);
    if (LayerColor* backdrop = LayerColor::create(overlay::kBackdrop, window.width, window.height)) {
        addChild(backdrop);
    }
    _panel = Node::create();
    const Size panel(window.width * widthShare, window.height * heightShare);
    _panel->setContentSize(panel);
    _panel->setPosition(Vec2((window.width - panel.width) / 2, (window.height - panel.height) / 2));
    addChild(_panel, 1);
    if (DrawNode* background = DrawNode::create()) {
        const Vec2 corners[] = {Vec2::ZERO, Vec2(panel.width, 0), Vec2(panel.width, panel.height),
                                Vec2(0, panel.height)};
        // Opaque: the page under it would show through its letters.
        background->drawPolygon(corners, 4, overlay::textGround(tint, -0.1f), kViewBorder,
                                overlay::shade(tint, 0.7f));
        _panel->addChild(background);
    }
    // _textCursor is the top of the next line, in panel points. It starts under the top margin and
    // moves down as the title and texts are placed.
    _textCursor = panel.height * (1.0f - kMarginShare);
    // Without the fonts there is no title, and the page starts right under the top margin.
    if (DoubleLabel* label =
            overlay::makeLabel(_title, overlay::kTitleHeight, panel.width * (1 - 2 * kMarginShare))) {
        _textCursor -= label->getContentSize().height * label->getScaleY() / 2;
        label->setPosition(Vec2(panel.width / 2, _textCursor));
        _textCursor -= label->getContentSize().height * label->getScaleY() / 2 +
                       window.height * overlay::readableShare(overlay::kTitleHeight) * kLineGapShare;
        _panel->addChild(label, 1);
    }
    // _pageTop marks where the page below the title begins; clearTexts puts the cursor back here.
    _pageTop = _textCursor;
    return true;
}

Size OverlayView::getPanelSize() const {
    return _panel->getContentSize();
}

// The panel's width less both side margins: a panel 800 points wide leaves 720.
float OverlayView::getTextWidth() const {
    return getPanelSize().width * (1 - 2 * kMarginShare);
}

DoubleLabel* OverlayView::addText(std::string_view text, float lineHeightShare) {
    const Size panel = getPanelSize();
    // The text and its label entry are stored even when the label is null. This keeps the indices
    // used by setTextAt in the order of the addText, addTextAt and addLabelAt calls. A null label
    // leaves the cursor where it was.
    _texts.emplace_back(text);
    DoubleLabel* label = overlay::makeLabel(text, lineHeightShare, getTextWidth());
    _textLabels.push_back(label);
    if (label == nullptr) {
        return nullptr;
    }
    const float height = label->getContentSize().height * label->getScaleY();
    label->setPosition(Vec2(panel.width / 2, _textCursor - height / 2));
    _textCursor -= height + Director::getInstance()->getWinSize().height *
                                overlay::readableShare(lineHeightShare) * kLineGapShare;
    _panel->addChild(label, 1);
    return label;
}

// The space is a share of the window's height, not of the panel's.
void OverlayView::addSpace(float heightShare) {
    _textCursor -= Director::getInstance()->getWinSize().height * heightShare;
}

// The text is placed by its centre, so it neither uses nor moves _textCursor.
DoubleLabel* OverlayView::addTextAt(std::string_view text, Vec2 centre, float lineHeightShare, float width) {
    return addLabelAt(text, overlay::makeLabelWithin(text, lineHeightShare, width), centre);
}

DoubleLabel* OverlayView::addLabelAt(std::string_view text, DoubleLabel* label, Vec2 centre) {
    _texts.emplace_back(text);
    _textLabels.push_back(label);
    if (label != nullptr) {
        label->setPosition(centre);
        _panel->addChild(label, 1);
    }
    return label;
}

// An index past the stored texts changes nothing and gives null.
DoubleLabel* OverlayView::setTextAt(std::size_t index, std::string_view text) {
    if (index >= _texts.size()) {
        return nullptr;
    }
    _texts[index] = std::string(text);
    DoubleLabel* label = _textLabels[index];
    if (label != nullptr) {
        // The label's top edge stays put when the new text has a different number of lines. For
        // example, a label 40 high centred at 280 has its top at 300; a two-line text 80 high is
        // then centred at 260.
        const float top = label->getPositionY() + scaledHeight(label) / 2;
        label->setString(_texts[index]);
        label->setPositionY(top - scaledHeight(label) / 2);
    }
    return label;
}

// A new button starts at 30% of the panel's width. The row is then laid out again, which may
// resize this button and its neighbours.
OverlayButton* OverlayView::addButton(std::string_view text, std::function<void()> action) {
    const Size panel = getPanelSize();
    OverlayButton* button =
        OverlayButton::create(text, Size(panel.width * kButtonWidthShare, panel.height * kButtonHeightShare),
                              _tint, std::move(action));
    if (button == nullptr) {
        return nullptr;
    }
    _buttons.pushBack(button);
    // Buttons sit at z 2, above the texts and content at 1.
    _panel->addChild(button, 2);
    layoutButtons();
    return button;
}

void OverlayView::removeButton(std::string_view text) {
    OverlayButton* button = findButton(text);
    if (button == nullptr) {
        return;
    }
    // A removed button must not stay the press target, or a touch ending on it would still run its
    // action.
    if (_pressed == button) {
        _pressed = nullptr;
    }
    button->removeFromParent();
    _buttons.eraseObject(button);
    layoutButtons();
}

// The title, the background and any content added with addContent stay. Texts and buttons go, and
// no button stays pressed.
void OverlayView::clearPage() {
    clearTexts();
    for (OverlayButton* button : _buttons) {
        button->removeFromParent();
    }
    _buttons.clear();
    _pressed = nullptr;
}

void OverlayView::clearTexts() {
    for (DoubleLabel* label : _textLabels) {
        if (label != nullptr) {
            label->removeFromParent();
        }
    }
    _textLabels.clear();
    _texts.clear();
    // The next text starts again right under the title.
    _textCursor = _pageTop;
}

void OverlayView::addContent(Node* content, Vec2 position) {
    if (content == nullptr) {
        return;
    }
    content->setPosition(position);
    _panel->addChild(content, 1);
}

void OverlayView::addContentLine(Node* content) {
    if (content == nullptr) {
        return;
    }
    // The bounding box includes the content's scale. Unlike addText, the gap uses kTextHeight
    // itself rather than its readable share.
    const float height = content->getBoundingBox().size.height;
    addContent(content, Vec2(getPanelSize().width / 2, _textCursor - height / 2));
    _textCursor -=
        height + Director::getInstance()->getWinSize().height * overlay::kTextHeight * kLineGapShare;
}

// Buttons are centred at the margin plus half their height, so this top edge is the margin plus
// their full height.
float OverlayView::getButtonRowTop() const {
    return getPanelSize().height * (kMarginShare + kButtonHeightShare);
}

// The buttons share the row, each 30% of the panel wide, or wider where its text needs it on one line,
// up to an even share of the row.
void OverlayView::layoutButtons() {
    if (_buttons.empty()) {
        return;
    }
    const Size panel = getPanelSize();
    const float count = static_cast<float>(_buttons.size());
    const float gap = panel.width * kButtonGapShare;
    // Worked example: a panel 1000 wide leaves 900 inside the margins, with a gap of 40. Two
    // buttons get share = (900 − 40) / 2 = 430 and least = min(300, 430) = 300. With four buttons,
    // share = (900 − 120) / 4 = 195, which also becomes the least, so all four are 195 wide.
    const float share = (panel.width * (1 - 2 * kMarginShare) - gap * (count - 1)) / count;
    const float least = std::min(panel.width * kButtonWidthShare, share);
    std::vector<float> widths;
    float rowWidth = gap * (count - 1);
    for (const OverlayButton* button : _buttons) {
        // Each width is what the text needs on one line, held between least and share. With two
        // buttons needing 350 and 120, the widths are 350 and 300 and rowWidth is 690.
        widths.push_back(std::clamp(OverlayButton::widthFor(button->getText()), least, share));
        rowWidth += widths.back();
    }
    // The row is centred: (1000 − 690) / 2 = 155. The centres are then 155 + 175 = 330 and 545 +
    // 150 = 695.
    float left = (panel.width - rowWidth) / 2;
    const float y = panel.height * (kMarginShare + kButtonHeightShare / 2);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        OverlayButton* button = _buttons.at(static_cast<ssize_t>(i));
        const Size size(widths[i], panel.height * kButtonHeightShare);
        // Setting the same text again rebuilds the label for the new width, so its wrapping and
        // shrinking follow the button. A button whose size did not change keeps its label.
        if (!button->getContentSize().equals(size)) {
            button->setContentSize(size);
            button->setText(button->getText());
        }
        button->setPosition(Vec2(left + widths[i] / 2, y));
        left += widths[i] + gap;
    }
}

// The new text may need a different width, so the whole row is laid out again.
void OverlayView::renameButton(std::string_view text, std::string_view newText) {
    if (OverlayButton* button = findButton(text)) {
        button->setText(newText);
        layoutButtons();
    }
}

// Buttons are found by their exact text; when two share a text, only the first added is found.
OverlayButton* OverlayView::findButton(std::string_view text) const {
    for (OverlayButton* button : _buttons) {
        if (button->getText() == text) {
            return button;
        }
    }
    return nullptr;
}

// Escape and the like close the view unless a subclass overrides cancel.
void OverlayView::cancel() {
    close();
}

// With no host there is nothing to dismiss from, and nothing happens.
void OverlayView::close() {
    if (SystemOverlayHost* host = SystemOverlayHost::existing()) {
        host->dismiss(this);
    }
}

// ---- Touches ----

void OverlayView::touchBegan(Vec2 point) {
    // Only the first enabled button under the point becomes the target. A touch that starts on no
    // button presses none, and it ends without an action.
    _pressed = nullptr;
    for (OverlayButton* button : _buttons) {
        if (button->isEnabled() && button->contains(point)) {
            _pressed = button;
            button->setPressed(true);
            return;
        }
    }
}

void OverlayView::touchMoved(Vec2 point) {
    if (_pressed != nullptr) {
        // Sliding off shows the button released, and sliding back shows it pressed again. It stays
        // the target until the touch ends.
        _pressed->setPressed(_pressed->contains(point));
    }
}

void OverlayView::touchEnded(Vec2 point) {
    // _pressed is cleared before the action runs, so a touch begun during the action, or a button
    // it removes, finds no stale target.
    OverlayButton* pressed = std::exchange(_pressed, nullptr);
    if (pressed == nullptr) {
        return;
    }
    pressed->setPressed(false);
    // The action runs only when the touch ends on the button it began on.
    if (pressed->contains(point)) {
        // The action may close this view; both stay alive until it returns.
        retain();
        pressed->retain();
        pressed->activate();
        pressed->release();
        release();
    }
}

void OverlayView::touchCancelled() {
    // A cancelled touch only clears the pressed look and never runs the action.
    if (OverlayButton* pressed = std::exchange(_pressed, nullptr)) {
        pressed->setPressed(false);
    }
}

} // namespace kovra
