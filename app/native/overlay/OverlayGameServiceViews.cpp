// Presenting the game service's views.
#include "app/native/overlay/OverlayGameServiceViews.h"

#include "app/native/overlay/AchievementsView.h"
#include "app/native/overlay/DashboardView.h"
#include "app/native/overlay/LeaderboardView.h"
#include "app/native/overlay/ServiceStatusView.h"
#include "app/native/overlay/SignInView.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "game/shell/GameServiceIds.h"

namespace kovra {
namespace {

// The view made by `make`, unless one of its kind is up or waiting.
template <class View, class Make> void presentOnce(Make make) {
    // With no host, or when the host already finds a view of this kind, the function returns
    // before `make` runs. No view is built just to be thrown away.
    SystemOverlayHost* host = SystemOverlayHost::shared();
    if (host == nullptr || host->find<View>() != nullptr) {
        return;
    }
    host->present(make());
}

} // namespace

void OverlayGameServiceViews::showDashboard() {
    // The dashboard's two buttons go back through showAchievements and showLeaderboards, so
    // opening either of them twice does not stack a second copy.
    presentOnce<DashboardView>([this] {
        return GameServiceView::make<DashboardView>(
            _service, [this] { showAchievements(); }, [this] { showLeaderboards(); });
    });
}

void OverlayGameServiceViews::showSignIn(std::function<void()> presented) {
    // `presented` is captured by reference. That reference is used only while presentOnce runs,
    // which is before showSignIn returns.
    presentOnce<SignInView>(
        [this, &presented] { return GameServiceView::make<SignInView>(_service, presented); });
}

void OverlayGameServiceViews::showAchievements() {
    // Each of these views is made with the same service and is subject to the same one-of-a-kind
    // check.
    presentOnce<AchievementsView>([this] { return GameServiceView::make<AchievementsView>(_service); });
}

void OverlayGameServiceViews::showLeaderboards() {
    presentOnce<LeaderboardView>([this] { return GameServiceView::make<LeaderboardView>(_service); });
}

void OverlayGameServiceViews::showStatus() {
    presentOnce<ServiceStatusView>([this] { return GameServiceView::make<ServiceStatusView>(_service); });
}

void OverlayGameServiceViews::showAchievementBanner(std::string_view achievementId) {
    // An unknown id gives no info and no notice. Notices skip the one-of-a-kind check, so every
    // call with a known id and a host toasts.
    const AchievementInfo* info = achievementInfo(achievementId);
    if (SystemOverlayHost* host = SystemOverlayHost::shared(); host != nullptr && info != nullptr) {
        host->toast("ACHIEVEMENT EARNED: " + std::string(info->title));
    }
}

} // namespace kovra
