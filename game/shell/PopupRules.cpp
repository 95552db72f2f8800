// The popup's rules, read from their tables.
#include "game/shell/PopupRules.h"

#include "game/shell/TextContrast.h"

#include <cstdint>

using kovra::Color3B;

// Exact match against the eight fixed tints. Any other tint is halved with truncation, so (201,
// 100, 7) becomes (100, 50, 3).
Color3B tintPartner(Color3B tint) {
    for (const TintPartner& pair : kTintPartners) {
        if (pair.tint == tint) {
            return pair.partner;
        }
    }
    return Color3B(tint.r / 2, tint.g / 2, tint.b / 2);
}

namespace {

// Each channel is scaled by kDeepShade and truncated: (252, 144, 3) becomes (75, 43, 0).
Color3B deepShade(Color3B tint) {
    const auto channel = [](std::uint8_t value) {
        return static_cast<std::uint8_t>(static_cast<float>(value) * kDeepShade);
    };
    return Color3B(channel(tint.r), channel(tint.g), channel(tint.b));
}

} // namespace

MessageShades messageShades(Color3B tint) {
    // The face is the tint shaded until it reaches small-text contrast against the panel body at
    // its darkest.
    const Color3B face = shadeWithContrast(tint, kPopupBody, kLeastSmallTextContrast);
    const Color3B partner = tintPartner(tint);
    // Picks whichever of tint and partner has the higher luminance. For (52, 87, 233) that is its
    // partner (160, 177, 244), which is then shaded to contrast by 2 with the face.
    const Color3B lighter = relativeLuminance(partner) > relativeLuminance(tint) ? partner : tint;
    return {face, shadeWithContrast(lighter, face, kLeastOutlineContrast)};
}

TitleShades titleShades(Color3B tint) {
    // White takes the face only when it reaches 3:1 against the tint; otherwise the deep shade
    // becomes the face and white the outline.
    if (contrastRatio(Color3B::WHITE, tint) >= kLeastTitleContrast) {
        return {Color3B::WHITE, deepShade(tint)};
    }
    return {deepShade(tint), Color3B::WHITE};
}

// Rows run longest first, so the first row reached applies. A 25-byte caption misses 31, reaches
// 21 and gets 0.6; 16 bytes keeps 1.
float captionShrink(std::size_t bytes) {
    for (const CaptionShrink& shrink : kCaptionShrinks) {
        if (bytes >= shrink.fromBytes) {
            return shrink.factor;
        }
    }
    return 1.0f;
}

// Only a single-line message of more than 28 bytes shrinks, to 0.9. A message with any newline
// keeps its size, whatever its length.
float messageShrink(std::string_view message) {
    const bool oneLine = message.find('\n') == std::string_view::npos;
    return oneLine && message.size() > kLongestPlainMessage ? kLongMessageShrink : 1.0f;
}

// Any value outside the table, negatives included, reads configuration 0's row.
const PopupButtons& popupButtons(int config) {
    const bool known = config >= 0 && config < static_cast<int>(kPopupButtons.size());
    return kPopupButtons[known ? static_cast<std::size_t>(config) : 0];
}
