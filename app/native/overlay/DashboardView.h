// The signed-in player's page of the game service: name, player code and where the service is, a way
// to change the name, and the ways to the achievements and the leaderboards.
#pragma once

#include "app/native/overlay/AliasEntry.h"
#include "app/native/overlay/GameServiceView.h"

#include <functional>
#include <string>

namespace kovra {

// RENAME turns the page into a name field (SAVE sends the name, BACK returns); ACHIEVEMENTS and
// LEADERBOARDS close the page and open those views; CLOSE (or Escape) closes.
class DashboardView : public GameServiceView {
public:
    static constexpr std::string_view kTitle = "KOVRA ONLINE";

    bool build(GameServiceClient& service, std::function<void()> openAchievements,
               std::function<void()> openLeaderboards);

    bool isRenaming() const { return _entry.isOpen(); }
    const std::string& getTypedName() const { return _entry.text(); }

    void onExit() override;

private:
    static constexpr std::size_t kNameLine = 1;
    static constexpr std::size_t kMessageLine = 2;

    void showPlayer();
    void showRename();
    void saveName();
    void showName();
    void openAndClose(const std::function<void()>& open);

    AliasEntry _entry{[this] { showName(); },
                      [this] {
                          saveName();
                      }};
    std::function<void()> _openAchievements;
    std::function<void()> _openLeaderboards;
    bool _saving = false;
};

} // namespace kovra
