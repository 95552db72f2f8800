// The sign-in view.
#include "app/native/overlay/SignInView.h"

#include "app/native/overlay/OverlayButton.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/GameServiceClient.h"

namespace kovra {
namespace {

// The caption is also how submit and update find the button again to disable it while a name is
// pending and re-enable it after a failure.
constexpr std::string_view kSignInButton = "SIGN IN";

} // namespace

bool SignInView::build(GameServiceClient& service, std::function<void()> presented) {
    _presented = std::move(presented);
    if (!initWithService(service, kTitle)) {
        return false;
    }
    addText("Choose the name other players see on " + std::string(GameCenterIos::kServiceName));
    // The order fixes the line indices: "_" is text 1 (kNameLine), which showName replaces on
    // enter, and " " is text 2 (kMessageLine).
    addText("_");
    addText(" ");
    addButton(kSignInButton, [this] { submit(); });
    addButton("CANCEL", [this] { close(); });
    scheduleUpdate();
    return true;
}

void SignInView::onEnter() {
    GameServiceView::onEnter();
    _entry.open();
    showName();
    // std::exchange empties _presented, so the callback runs on the first onEnter only and not
    // when the view enters again.
    if (auto presented = std::exchange(_presented, nullptr)) {
        presented();
    }
}

void SignInView::onExit() {
    _entry.close();
    GameServiceView::onExit();
}

void SignInView::showName() {
    setTextAt(kNameLine, _entry.shownText());
}

void SignInView::submit() {
    // Set until the service reports a new error, so a second press or return sends nothing while
    // one sign-in is pending.
    if (_submitted) {
        return;
    }
    if (!service().isValidAlias(_entry.text())) {
        setTextAt(kMessageLine, AliasEntry::kRules);
        return;
    }
    _submitted = true;
    _errorAtSubmit = service().lastError();
    service().signInWithAlias(_entry.text());
    setTextAt(kMessageLine, "Signing in as " + _entry.text() + "...");
    findButton(kSignInButton)->setEnabled(false);
}

// A failure after the name was sent is shown, and the name may be sent again.
void SignInView::update(float) {
    // Stays quiet unless a name was sent and the service's last error has since changed from the
    // one recorded at submit.
    if (closeWhenSignedIn() || !_submitted || service().lastError() == _errorAtSubmit) {
        return;
    }
    _submitted = false;
    setTextAt(kMessageLine, service().lastError());
    findButton(kSignInButton)->setEnabled(true);
}

} // namespace kovra
