// The screens' way of making a popup: filled, hidden, added to a layer at the popups' depth and
// handed to the popup queue, which shows it in turn.
#pragma once

#include "engine/math/Color.h"
#include "game/shell/KovraPopup.h"

#include <string>

namespace kovra {
class CallFunc;
class Node;
} // namespace kovra

struct PopupContent {
    KovraPopup::ButtonConfig config = KovraPopup::Ok;
    kovra::Color3B tint;
    std::string title;
    std::string message;
    bool iconShown = false;
    std::string iconFrame;
    std::string caption;
    bool purchaseMode = false; // the large-icon layout
};

inline constexpr int kPopupDepth = 2000;

// Queues the popup on the layer with its callbacks (either may be null); the popup, or null (logged
// by the popup) when it cannot be made.
KovraPopup* queuePopup(kovra::Node* layer, const PopupContent& content, kovra::CallFunc* first = nullptr,
                       kovra::CallFunc* second = nullptr);
