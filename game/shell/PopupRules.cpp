// The popup's rules, read from their tables.
#include "game/shell/PopupRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using kovra::Color3B;

Color3B tintPartner(Color3B tint) {
    for (const TintPartner& pair : kTintPartners) {
        if (pair.tint == tint) {
            return pair.partner;
        }
    }
    return Color3B(tint.r / 2, tint.g / 2, tint.b / 2);
}

namespace {

float linearChannel(std::uint8_t value) {
    const float c = static_cast<float>(value) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float relativeLuminance(Color3B colour) {
    return 0.2126f * linearChannel(colour.r) + 0.7152f * linearChannel(colour.g) +
           0.0722f * linearChannel(colour.b);
}

// Where black and white stand out from a colour equally.
constexpr float kMiddleLuminance = 0.179f;
// The steps from the colour to black or white that shadeWithContrast tries.
constexpr int kShadeSteps = 100;

Color3B mix(Color3B from, Color3B to, float share) {
    const auto channel = [share](std::uint8_t a, std::uint8_t b) {
        const float start = static_cast<float>(a);
        return static_cast<std::uint8_t>(std::lround(start + (static_cast<float>(b) - start) * share));
    };
    return Color3B(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b));
}

Color3B deepShade(Color3B tint) {
    const auto channel = [](std::uint8_t value) {
        return static_cast<std::uint8_t>(static_cast<float>(value) * kDeepShade);
    };
    return Color3B(channel(tint.r), channel(tint.g), channel(tint.b));
}

} // namespace

float contrastRatio(Color3B a, Color3B b) {
    const float lighter = std::max(relativeLuminance(a), relativeLuminance(b));
    const float darker = std::min(relativeLuminance(a), relativeLuminance(b));
    return (lighter + 0.05f) / (darker + 0.05f);
}

Color3B shadeWithContrast(Color3B colour, Color3B background, float ratio) {
    const Color3B end = relativeLuminance(background) > kMiddleLuminance ? Color3B::BLACK : Color3B::WHITE;
    for (int step = 0; step < kShadeSteps; ++step) {
        const Color3B shade = mix(colour, end, static_cast<float>(step) / kShadeSteps);
        if (contrastRatio(shade, background) >= ratio) {
            return shade;
        }
    }
    return end;
}

Color3B readableOnBackdrop(Color3B colour) {
    return shadeWithContrast(colour, kBackdropLightest, kLeastMessageContrast);
}

MessageShades messageShades(Color3B tint) {
    const Color3B face = shadeWithContrast(tint, kPopupBody, kLeastMessageContrast);
    const Color3B partner = tintPartner(tint);
    const Color3B lighter = relativeLuminance(partner) > relativeLuminance(tint) ? partner : tint;
    return {face, shadeWithContrast(lighter, face, kLeastOutlineContrast)};
}

TitleShades titleShades(Color3B tint) {
    if (contrastRatio(Color3B::WHITE, tint) >= kLeastTitleContrast) {
        return {Color3B::WHITE, deepShade(tint)};
    }
    return {deepShade(tint), Color3B::WHITE};
}

float captionShrink(std::size_t bytes) {
    for (const CaptionShrink& shrink : kCaptionShrinks) {
        if (bytes >= shrink.fromBytes) {
            return shrink.factor;
        }
    }
    return 1.0f;
}

float messageShrink(std::string_view message) {
    const bool oneLine = message.find('\n') == std::string_view::npos;
    return oneLine && message.size() > kLongestPlainMessage ? kLongMessageShrink : 1.0f;
}

const PopupButtons& popupButtons(int config) {
    const bool known = config >= 0 && config < static_cast<int>(kPopupButtons.size());
    return kPopupButtons[known ? static_cast<std::size_t>(config) : 0];
}
