// The game service views' shared parts.
#include "app/native/overlay/GameServiceView.h"

#include "app/native/overlay/OverlayStyle.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/GameServiceClient.h"

namespace kovra {

bool GameServiceView::initWithService(GameServiceClient& service, std::string_view title, float heightShare) {
    // The service pointer is set before the panel is built, so service() is usable as soon as this
    // returns true.
    _service = &service;
    return initWithTitle(title, overlay::kPanelTint, 0.74f, heightShare);
}

void GameServiceView::closeSoon() {
    // The retain keeps the view alive through the action that is closing it. autorelease gives
    // that reference back to be dropped at the frame's end.
    retain();
    close();
    autorelease();
}

bool GameServiceView::closeWhenSignedIn() {
    const std::optional<GameServicePlayer> player = _service->player();
    // With no player, the view stays open and the caller is told false.
    if (!player) {
        return false;
    }
    if (SystemOverlayHost* host = SystemOverlayHost::existing()) {
        host->toast("Signed in to " + std::string(GameCenterIos::kServiceName) + " as " + player->alias);
    }
    closeSoon();
    return true;
}

} // namespace kovra
