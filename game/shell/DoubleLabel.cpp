// The double label: two bitmap-font labels handled as one.
#include "game/shell/DoubleLabel.h"

#include "engine/core/Log.h"
#include "engine/scene/Label.h"

#include <new>

using namespace kovra;

namespace {

// Both labels start showing this text, so a new double label reads "0" until setString.
constexpr const char* kFirstText = "0";

} // namespace

// Null when allocation or init fails. On success the node is autoreleased, so the caller keeps it
// by adding it to a parent.
DoubleLabel* DoubleLabel::create() {
    auto* label = new (std::nothrow) DoubleLabel();
    if (label != nullptr && label->init()) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

bool DoubleLabel::init() {
    return Node::init();
}

// Both new labels are made before anything changes. A failed load therefore returns with any
// earlier pair still in place and shown.
bool DoubleLabel::setup(const char* fontFile, const char* overlayFontFile) {
    const std::string font = fontFile != nullptr ? fontFile : "";
    const std::string overlayFont = overlayFontFile != nullptr ? overlayFontFile : "";
    Label* main = Label::createWithBMFont(font, kFirstText, TextHAlignment::LEFT, 0, Vec2::ZERO);
    Label* overlay = Label::createWithBMFont(overlayFont, kFirstText, TextHAlignment::LEFT, 0, Vec2::ZERO);
    if (main == nullptr || overlay == nullptr) {
        log("DoubleLabel: the fonts %s and %s cannot both be loaded; the label stays empty", font.c_str(),
            overlayFont.c_str());
        return false;
    }
    // On a repeat setup the old pair is removed with cleanup before the new pair is stored, so the
    // node holds at most one pair as children.
    if (hasLabels()) {
        removeChild(mainLabel, true);
        removeChild(overlayLabel, true);
    }
    mainLabel = main;
    overlayLabel = overlay;
    // Opacity set later through setOpacity also scales each label's colour channels.
    onBoth([](Label* label) { label->setOpacityModifyRGB(true); });
    // Main is added first, so at equal z order the overlay draws on top of it.
    addChild(mainLabel);
    addChild(overlayLabel);
    return true;
}

// Does nothing before setup. Testing the main label alone is enough, because setup stores both
// labels or neither.
template <class Operation> void DoubleLabel::onBoth(Operation operation) {
    if (hasLabels()) {
        operation(mainLabel);
        operation(overlayLabel);
    }
}

void DoubleLabel::setString(const std::string& text) {
    onBoth([&text](Label* label) { label->setString(text); });
}

// Only the labels scale. The node's own scale stays 1, which is why the getters read the main
// label.
void DoubleLabel::setScale(float scale) {
    onBoth([scale](Label* label) { label->setScale(scale); });
}

void DoubleLabel::setPosition(const Vec2& position) {
    onBoth([&position](Label* label) { label->setPosition(position); });
}

void DoubleLabel::setPosition(float x, float y) {
    onBoth([x, y](Label* label) { label->setPosition(x, y); });
}

void DoubleLabel::setPositionX(float x) {
    onBoth([x](Label* label) { label->setPositionX(x); });
}

void DoubleLabel::setPositionY(float y) {
    onBoth([y](Label* label) { label->setPositionY(y); });
}

void DoubleLabel::setAnchorPoint(const Vec2& anchorPoint) {
    onBoth([&anchorPoint](Label* label) { label->setAnchorPoint(anchorPoint); });
}

void DoubleLabel::setVisible(bool visible) {
    onBoth([visible](Label* label) { label->setVisible(visible); });
}

void DoubleLabel::setOpacity(uint8_t opacity) {
    onBoth([opacity](Label* label) { label->setOpacity(opacity); });
}

// Unlike the other setters this skips onBoth, so the overlay's colour is left as it was.
void DoubleLabel::setColor(const Color3B& color) {
    if (hasLabels()) {
        mainLabel->setColor(color);
    }
}

// Before setup the getters fall back to the node's own values. After setup the node's own
// transform is not consulted.
float DoubleLabel::getScaleX() const {
    return hasLabels() ? mainLabel->getScaleX() : Node::getScaleX();
}

float DoubleLabel::getScaleY() const {
    return hasLabels() ? mainLabel->getScaleY() : Node::getScaleY();
}

// The reference points into the main label, so it is valid only while that label is a live child.
const Vec2& DoubleLabel::getPosition() const {
    return hasLabels() ? mainLabel->getPosition() : Node::getPosition();
}

// Both go through getPosition, so they follow the same choice between the node and the main label.
float DoubleLabel::getPositionX() const {
    return getPosition().x;
}

float DoubleLabel::getPositionY() const {
    return getPosition().y;
}

const Vec2& DoubleLabel::getAnchorPoint() const {
    return hasLabels() ? mainLabel->getAnchorPoint() : Node::getAnchorPoint();
}

const Size& DoubleLabel::getContentSize() const {
    return hasLabels() ? mainLabel->getContentSize() : Node::getContentSize();
}

bool DoubleLabel::isVisible() const {
    return hasLabels() ? mainLabel->isVisible() : Node::isVisible();
}

// The box is in this node's space. It matches the parent's space only because the overridden
// setters leave the node itself unmoved and unscaled.
Rect DoubleLabel::getBoundingBox() const {
    return hasLabels() ? mainLabel->getBoundingBox() : Node::getBoundingBox();
}

const Color3B& DoubleLabel::getColor() const {
    return hasLabels() ? mainLabel->getColor() : Node::getColor();
}
