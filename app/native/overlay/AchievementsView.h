// The player's achievements as the game service keeps them: each of the game's achievements with its
// title and percent, completed ones in green, a page at a time.
#pragma once

#include "app/native/overlay/GameServiceView.h"

#include <map>
#include <string>
#include <vector>

namespace kovra {

// "LOADING..." until the service answers; PREV and NEXT turn the pages, CLOSE (or Escape) closes.
class AchievementsView : public GameServiceView {
public:
    static constexpr std::string_view kTitle = "ACHIEVEMENTS";
    static constexpr std::size_t kRowsPerPage = 7;
    static constexpr Color3B kCompletedColour{110, 235, 90};

    bool build(GameServiceClient& service);

    int getPage() const { return _page; }
    int getPageCount() const;
    bool isLoaded() const { return _loaded; }

private:
    void showPage(int page);
    void showFailure(const std::string& why);

    std::map<std::string, double, std::less<>> _percents; // by identifier, as the service answered
    int _page = 0;
    bool _loaded = false;
};

} // namespace kovra
