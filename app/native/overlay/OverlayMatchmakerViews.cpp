// Presenting and dismissing the matchmaker view.
#include "app/native/overlay/OverlayMatchmakerViews.h"

#include "app/native/overlay/MatchmakerView.h"
#include "app/native/overlay/SystemOverlayHost.h"

namespace kovra {

void OverlayMatchmakerViews::present(std::function<void()> presented, std::function<void()> cancelled) {
    // Any matchmaker already up or waiting is closed first, which keeps to one at a time.
    dismiss();
    if (SystemOverlayHost* host = SystemOverlayHost::shared()) {
        host->present(
            GameServiceView::make<MatchmakerView>(_service, std::move(presented), std::move(cancelled)));
    }
}

void OverlayMatchmakerViews::showActivePlayers(std::uint32_t players) {
    // Only a host that already exists is searched. With no host, or no matchmaker in it, the count
    // is dropped.
    SystemOverlayHost* host = SystemOverlayHost::existing();
    if (MatchmakerView* view = host != nullptr ? host->find<MatchmakerView>() : nullptr) {
        view->showActivePlayers(players);
    }
}

void OverlayMatchmakerViews::dismiss() {
    SystemOverlayHost* host = SystemOverlayHost::existing();
    // With nothing up, dismiss does nothing, so present can call it unconditionally.
    if (MatchmakerView* view = host != nullptr ? host->find<MatchmakerView>() : nullptr) {
        view->close();
    }
}

} // namespace kovra
