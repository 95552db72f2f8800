// The matchmaker view.
#include "app/native/overlay/MatchmakerView.h"

#include "engine/core/MainThreadQueue.h"

#include <string>

namespace kovra {

bool MatchmakerView::build(GameServiceClient& service, std::function<void()> presented,
                           std::function<void()> cancelled) {
    _presented = std::move(presented);
    _cancelled = std::move(cancelled);
    if (!initWithService(service, kTitle, 0.5f)) {
        return false;
    }
    addText(kFinding);
    addText("Looking for other players");
    addButton("CANCEL", [this] { cancel(); });
    return true;
}

void MatchmakerView::showActivePlayers(std::uint32_t players) {
    setTextAt(kPlayersLine, std::to_string(players) + (players == 1 ? " player online" : " players online"));
}

// The game hears of the view only once it has been drawn, so what it does next happens behind it.
void MatchmakerView::onEnter() {
    GameServiceView::onEnter();
    if (auto presented = std::exchange(_presented, nullptr)) {
        MainThreadQueue::shared().post(whileShown([this, presented = std::move(presented)] {
            if (isRunning()) {
                presented();
            }
        }));
    }
}

void MatchmakerView::cancel() {
    auto cancelled = std::exchange(_cancelled, nullptr);
    closeSoon();
    if (cancelled) {
        cancelled();
    }
}

} // namespace kovra
