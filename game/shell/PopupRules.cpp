// The popup's rules, read from their tables.
#include "game/shell/PopupRules.h"

using kovra::Color3B;

Color3B tintPartner(Color3B tint) {
    for (const TintPartner& pair : kTintPartners) {
        if (pair.tint == tint) {
            return pair.partner;
        }
    }
    return Color3B(tint.r / 2, tint.g / 2, tint.b / 2);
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
