// The dashboard and its rename page.
#include "app/native/overlay/DashboardView.h"

#include "app/native/overlay/OverlayButton.h"
#include "game/shell/GameServiceClient.h"

namespace kovra {
namespace {

constexpr std::string_view kSaveButton = "SAVE";

} // namespace

// The callbacks are stored before initialisation, and the player page is built only if the panel
// was made.
bool DashboardView::build(GameServiceClient& service, std::function<void()> openAchievements,
                          std::function<void()> openLeaderboards) {
    _openAchievements = std::move(openAchievements);
    _openLeaderboards = std::move(openLeaderboards);
    if (!initWithService(service, kTitle)) {
        return false;
    }
    showPlayer();
    return true;
}

void DashboardView::onExit() {
    // Closes the entry whichever page is up, so leaving the scene always detaches it and gives
    // back the keyboard.
    _entry.close();
    GameServiceView::onExit();
}

void DashboardView::showPlayer() {
    // Closing the entry first makes isRenaming false, so later entry changes no longer write over
    // lines of this page.
    _entry.close();
    clearPage();
    const std::optional<GameServicePlayer> player = service().player();
    addText(player ? "Signed in as " + player->alias : std::string("Not signed in"));
    // A blank line keeps the page's line count the same when nobody is signed in.
    addText(player ? "Player code: " + player->playerCode : std::string(" "));
    addText("Service: " + service().endpoint());
    addButton("RENAME", [this] { showRename(); });
    addButton("ACHIEVEMENTS", [this] { openAndClose(_openAchievements); });
    addButton("LEADERBOARDS", [this] { openAndClose(_openLeaderboards); });
    addButton("CLOSE", [this] { close(); });
}

void DashboardView::showRename() {
    clearPage();
    addText("Type the name other players see");
    // These two blank lines hold kNameLine (1) and kMessageLine (2) for the typed name and
    // messages.
    addText(" ");
    addText(" ");
    addButton(kSaveButton, [this] { saveName(); });
    addButton("BACK", [this] { showPlayer(); });
    const std::optional<GameServicePlayer> player = service().player();
    // setText reports a change, but showName writes nothing until the entry is open; the showName
    // below then draws the name with its caret.
    _entry.setText(player ? player->alias : std::string());
    _entry.open();
    showName();
}

void DashboardView::showName() {
    if (isRenaming()) {
        setTextAt(kNameLine, _entry.shownText());
    }
}

void DashboardView::saveName() {
    // _saving blocks a second send, by button or by return, while one answer is still pending.
    if (_saving || !isRenaming()) {
        return;
    }
    // An invalid name shows the rules on the message line and sends nothing.
    if (!service().isValidAlias(_entry.text())) {
        setTextAt(kMessageLine, AliasEntry::kRules);
        return;
    }
    _saving = true;
    findButton(kSaveButton)->setEnabled(false);
    setTextAt(kMessageLine, "Saving...");
    // whileShown drops the answer if the view is gone. On failure the message and SAVE come back
    // only if the player is still on the rename page.
    service().setAlias(_entry.text(), whileShown([this](const GameServiceResult<GameServiceDone>& result) {
                           _saving = false;
                           if (result.ok()) {
                               showPlayer();
                               return;
                           }
                           if (isRenaming()) {
                               setTextAt(kMessageLine, "Not saved: " + result.error.text);
                               findButton(kSaveButton)->setEnabled(true);
                           }
                       }));
}

// The dashboard gives way to the view asked for.
void DashboardView::openAndClose(const std::function<void()>& open) {
    // This runs from a button's action, so closeSoon keeps the view alive to the frame's end
    // before the other view opens.
    closeSoon();
    if (open) {
        open();
    }
}

} // namespace kovra
