// System-view buttons.
#include "app/native/overlay/OverlayButton.h"

#include "app/native/overlay/OverlayStyle.h"
#include "engine/scene/DrawNode.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FontCapitals.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kovra {
namespace {

constexpr float kButtonBorder = 2.0f;
constexpr float kDisabledAlpha = 0.35f;
constexpr float kTextWidthShare = 0.85f; // of the button: longer texts wrap or shrink

} // namespace

OverlayButton* OverlayButton::create(std::string_view text, Size size, Color3B tint,
                                     std::function<void()> action) {
    auto* button = new (std::nothrow) OverlayButton();
    if (button != nullptr && button->initWithText(text, size, tint, std::move(action))) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

bool OverlayButton::initWithText(std::string_view text, Size size, Color3B tint,
                                 std::function<void()> action) {
    if (!Node::init()) {
        return false;
    }
    _tint = tint;
    _action = std::move(action);
    setContentSize(size);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    _box = DrawNode::create();
    if (_box == nullptr) {
        return false;
    }
    addChild(_box);
    setText(text);
    return true;
}

// The label breaks its lines at whole points of its wrapping width: a point more keeps a text that
// fits on one line.
float OverlayButton::widthFor(std::string_view text) {
    return (std::ceil(overlay::textWidth(text, overlay::kSmallTextHeight)) + 1.0f) / kTextWidthShare;
}

void OverlayButton::setText(std::string_view text) {
    _text = std::string(text);
    if (_label != nullptr) {
        _label->removeFromParent();
    }
    const float room = getContentSize().width * kTextWidthShare;
    _label = overlay::makeLabel(_text, overlay::kSmallTextHeight, room);
    if (_label != nullptr) {
        // A word longer than the room cannot wrap: it shrinks to fit instead, no further than a player
        // reads, into the button's margin where it must.
        const float width = _label->getContentSize().width * _label->getScaleX();
        const float least = factorToLeastCapitals(capitalPixels(_label));
        if (width > room && least > 0.0f) {
            _label->setScale(_label->getScaleX() * std::max(room / width, least));
        }
        _label->setPosition(Vec2(getContentSize().width / 2, getContentSize().height / 2));
        addChild(_label, 1);
    }
    redraw();
}

void OverlayButton::setEnabled(bool enabled) {
    _enabled = enabled;
    _pressed = _pressed && enabled;
    redraw();
}

void OverlayButton::setPressed(bool pressed) {
    _pressed = pressed && _enabled;
    redraw();
}

void OverlayButton::activate() {
    if (_enabled && _action) {
        // The action may close the view and with it this button.
        const std::function<void()> action = _action;
        action();
    }
}

bool OverlayButton::contains(Vec2 worldPoint) const {
    if (!isVisible()) {
        return false;
    }
    const Vec2 local = convertToNodeSpace(worldPoint);
    const Size size = getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

Vec2 OverlayButton::worldCentre() const {
    return convertToWorldSpace(Vec2(getContentSize().width / 2, getContentSize().height / 2));
}

void OverlayButton::redraw() {
    const Size size = getContentSize();
    const Vec2 corners[] = {Vec2::ZERO, Vec2(size.width, 0), Vec2(size.width, size.height),
                            Vec2(0, size.height)};
    const float alpha = _enabled ? 1.0f : kDisabledAlpha;
    _box->clear();
    _box->drawPolygon(corners, 4, overlay::textGround(_tint, _pressed ? 0.25f : -0.35f, alpha), kButtonBorder,
                      overlay::shade(_tint, 0.6f, alpha));
    if (_label != nullptr) {
        _label->setOpacity(static_cast<GLubyte>(alpha * 255));
    }
}

} // namespace kovra
