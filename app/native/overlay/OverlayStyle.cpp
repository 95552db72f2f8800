// Labels and colours of the system views.
#include "app/native/overlay/OverlayStyle.h"

#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/TextContrast.h"

#include <algorithm>
#include <cmath>

namespace kovra::overlay {

namespace {

// The face font shades its letters from their colour at the capitals' top down to this share of it at
// the baseline.
constexpr float kFaceShadeAtBase = 0.85f;
// The views' texts are bold and outlined: the contrast the web's accessibility guidelines ask of large
// or bold text.
constexpr float kLeastTextContrast = 3.0f;

// The text at the line height given, whether or not a player can read it there.
DoubleLabel* makeLabelAt(std::string_view text, float lineHeightShare, float maxWidth, Color3B colour) {
    DoubleLabel* label = DoubleLabel::create();
    if (label == nullptr || !label->setup(kFont, kFaceFont)) {
        return nullptr;
    }
    // The font's line height is in the atlas's pixels; the label lays its lines out in points.
    const Director* director = Director::getInstance();
    const float lineHeight = label->mainLabel->getCommonLineHeight() / director->getContentScaleFactor();
    const float scale =
        lineHeight > 0.0f ? director->getWinSize().height * lineHeightShare / lineHeight : 1.0f;
    label->setScale(scale);
    for (Label* inner : {label->mainLabel, label->overlayLabel}) {
        inner->setAlignment(TextHAlignment::CENTER);
        // The wrapping width is measured with the label's scale.
        if (maxWidth > 0.0f) {
            inner->setMaxLineWidth(static_cast<unsigned int>(maxWidth));
        }
    }
    label->setString(std::string(text));
    label->setColor(kOutlineColour);
    setTextColour(label, colour);
    return label;
}

} // namespace

DoubleLabel* makeLabel(std::string_view text, float lineHeightShare, float maxWidth, Color3B colour) {
    return makeLabelAt(text, readableShare(lineHeightShare), maxWidth, colour);
}

float leastLineHeightShare() {
    const DoubleLabel* label = makeLabelAt("H", kTextHeight, 0.0f, kTextColour);
    return label != nullptr ? kTextHeight * factorToLeastCapitals(capitalPixels(label)) : 0.0f;
}

float readableShare(float lineHeightShare) {
    return std::max(lineHeightShare, leastLineHeightShare());
}

DoubleLabel* makeLabelWithin(std::string_view text, float lineHeightShare, float width) {
    const float share = readableShare(lineHeightShare);
    const float oneLine = textWidth(text, share);
    if (width <= 0.0f || oneLine <= width) {
        return makeLabel(text, share);
    }
    // Its width grows with its line height.
    const float shrunk = share * width / oneLine;
    return shrunk >= leastLineHeightShare() ? makeLabel(text, shrunk) : makeLabel(text, shrunk, width);
}

float textWidth(std::string_view text, float lineHeightShare) {
    const DoubleLabel* label = makeLabel(text, lineHeightShare);
    return label != nullptr ? label->getContentSize().width * label->getScaleX() : 0.0f;
}

void setTextColour(DoubleLabel* label, Color3B colour) {
    if (label != nullptr && label->overlayLabel != nullptr) {
        label->overlayLabel->setColor(colour);
    }
}

Color4F textGround(Color3B tint, float amount, float alpha) {
    const auto darkest = [](GLubyte channel) {
        return static_cast<GLubyte>(std::lround(kFaceShadeAtBase * static_cast<float>(channel)));
    };
    const Color3B face(darkest(kTextColour.r), darkest(kTextColour.g), darkest(kTextColour.b));
    return shade(shadeWithContrast(tint, face, kLeastTextContrast), amount, alpha);
}

Color4F shade(Color3B tint, float amount, float alpha) {
    const auto channel = [amount](GLubyte value) {
        const float v = value / 255.0f;
        return std::clamp(amount >= 0.0f ? v + (1.0f - v) * amount : v * (1.0f + amount), 0.0f, 1.0f);
    };
    return Color4F(channel(tint.r), channel(tint.g), channel(tint.b), alpha);
}

} // namespace kovra::overlay
