// The achievements view.
#include "app/native/overlay/AchievementsView.h"

#include "app/native/overlay/OverlayStyle.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/GameServiceClient.h"
#include "game/shell/GameServiceIds.h"

#include <algorithm>
#include <cmath>

namespace kovra {
namespace {

constexpr float kRowHeight = 0.048f;
constexpr float kPanelHeight = 0.86f;
// Percent at or above which a row takes the completed colour.
constexpr double kComplete = 100.0;

// A null button is skipped.
void enable(OverlayButton* button, bool enabled) {
    if (button != nullptr) {
        button->setEnabled(enabled);
    }
}

// Floors, so 99.7 shows as "99%" and only a full 100 reads "100%".
std::string percentText(double percent) {
    return std::to_string(static_cast<int>(std::floor(percent))) + "%";
}

} // namespace

bool AchievementsView::build(GameServiceClient& service) {
    // When the panel cannot be set up the view reports failure and requests nothing.
    if (!initWithService(service, kTitle, kPanelHeight)) {
        return false;
    }
    // A placeholder and a close button stay until the service answers.
    addText("LOADING...");
    addButton("CLOSE", [this] { close(); });
    service.listAchievements(
        whileShown([this](const GameServiceResult<std::vector<AchievementProgress>>& result) {
            if (!result.ok()) {
                showFailure(result.error.text);
                return;
            }
            // Percents are stored by id; ids the service sends that kAchievements lacks are kept
            // but never shown.
            for (const AchievementProgress& entry : *result.value) {
                _percents[entry.id] = entry.percent;
            }
            _loaded = true;
            // A successful load always lands on the first page.
            showPage(0);
        }));
    return true;
}

int AchievementsView::getPageCount() const {
    // Ceiling division: with, say, 10 rows per page, 25 achievements give (25 + 9) / 10 = 3 pages.
    return static_cast<int>((kAchievements.size() + kRowsPerPage - 1) / kRowsPerPage);
}

void AchievementsView::showPage(int page) {
    // Clamped, so PREV or NEXT pressed on a stale page stays in range.
    _page = std::clamp(page, 0, getPageCount() - 1);
    clearPage();
    const std::size_t first = static_cast<std::size_t>(_page) * kRowsPerPage;
    const std::size_t last = std::min(first + kRowsPerPage, kAchievements.size());
    for (std::size_t i = first; i < last; ++i) {
        const AchievementInfo& info = kAchievements[i];
        const auto found = _percents.find(info.id);
        // An achievement the service did not report shows 0%.
        const double percent = found != _percents.end() ? found->second : 0.0;
        DoubleLabel* row = addText(std::string(info.title) + "  " + percentText(percent), kRowHeight);
        if (percent >= kComplete) {
            overlay::setTextColour(row, kCompletedColour);
        }
    }
    // Pages are numbered from 1 for the player.
    addText("PAGE " + std::to_string(_page + 1) + " OF " + std::to_string(getPageCount()),
            overlay::kSmallTextHeight);
    // PREV is disabled on the first page and NEXT on the last, though both are still laid out.
    enable(addButton("PREV", [this] { showPage(_page - 1); }), _page > 0);
    enable(addButton("NEXT", [this] { showPage(_page + 1); }), _page + 1 < getPageCount());
    addButton("CLOSE", [this] { close(); });
}

void AchievementsView::showFailure(const std::string& why) {
    // Replaces whatever the page showed, the loading text included, with the message and the
    // service's own error text.
    clearPage();
    addText("The achievements could not be loaded");
    addText(why, overlay::kSmallTextHeight);
    addButton("CLOSE", [this] { close(); });
}

} // namespace kovra
