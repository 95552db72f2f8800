// Reaching the system views in host tests: the one shown now, and tapping its buttons by their text.
#pragma once

#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayView.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kovra::test {

// Null when no view is up.
inline OverlayView* shownOverlayView() {
    return SystemOverlayHost::shared()->getCurrentView();
}

// Taps the view's button (the shown view's when none is given); a test failure when there is none.
inline void tapOverlayButton(GameHarness& game, std::string_view text, const OverlayView* view = nullptr) {
    view = view != nullptr ? view : shownOverlayView();
    OverlayButton* button = view != nullptr ? view->findButton(text) : nullptr;
    if (button == nullptr) {
        ADD_FAILURE() << "no button \"" << text << "\" on the view";
        return;
    }
    game.tap(button->worldCentre());
}

} // namespace kovra::test
