// The contrast of a text with its ground, by the web's accessibility guidelines.
#include "game/shell/TextContrast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using kovra::Color3B;

namespace {

// Where black and white stand out from a colour equally.
constexpr float kMiddleLuminance = 0.179f;
// The steps from the colour to black or white that shadeWithContrast tries.
constexpr int kShadeSteps = 100;

float linearChannel(std::uint8_t value) {
    const float c = static_cast<float>(value) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

Color3B mix(Color3B from, Color3B to, float share) {
    const auto channel = [share](std::uint8_t a, std::uint8_t b) {
        const float start = static_cast<float>(a);
        return static_cast<std::uint8_t>(std::lround(start + (static_cast<float>(b) - start) * share));
    };
    return Color3B(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b));
}

} // namespace

float relativeLuminance(Color3B colour) {
    return 0.2126f * linearChannel(colour.r) + 0.7152f * linearChannel(colour.g) +
           0.0722f * linearChannel(colour.b);
}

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
    return shadeWithContrast(colour, kBackdropLightest, kLeastSmallTextContrast);
}
