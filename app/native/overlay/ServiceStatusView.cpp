// The game service's status page.
#include "app/native/overlay/ServiceStatusView.h"

#include "game/shell/GameCenterIos.h"
#include "game/shell/GameServiceClient.h"

namespace kovra {
namespace {

enum Line : std::size_t { kWhere, kError };

} // namespace

bool ServiceStatusView::build(GameServiceClient& service) {
    if (!initWithService(service, kTitle)) {
        return false;
    }
    addText(service.isEnabled() ? "Game service not reachable at " + service.endpoint()
                                : std::string("The game service is switched off"));
    _shownError = service.lastError();
    addText(errorLine());
    if (service.isEnabled()) {
        addButton("RETRY", [this] { retry(); });
    }
    addButton("CLOSE", [this] { close(); });
    scheduleUpdate();
    return true;
}

std::string ServiceStatusView::errorLine() const {
    return _shownError.empty() ? std::string("No error reported") : "Last error: " + _shownError;
}

void ServiceStatusView::retry() {
    service().retryNow();
    setTextAt(kWhere, "Connecting to " + service().endpoint() + "...");
}

// Signed in, the page has done its work; a service that asks for the player's name hands over to the
// sign-in view.
void ServiceStatusView::update(float) {
    if (closeWhenSignedIn()) {
        return;
    }
    GameCenterIos* wrapper = GameCenterIos::shared();
    if (wrapper->hasSignInView()) {
        closeSoon();
        wrapper->showDashboard();
        return;
    }
    if (service().lastError() != _shownError) {
        _shownError = service().lastError();
        setTextAt(kError, errorLine());
    }
}

} // namespace kovra
