// The platform's services as the game reaches them.
#pragma once

#include "game/shell/AdService.h"
#include "game/shell/AnalyticsSink.h"
#include "game/shell/GameServiceClient.h"
#include "game/shell/GameServiceViews.h"
#include "game/shell/HttpFetch.h"
#include "game/shell/Notifications.h"
#include "game/shell/ShareSheet.h"

#include <memory>
#include <string>

// The host fills in what it has before launch (a test sets its fakes first, and the host leaves them);
// whatever stays empty is the Null version, so the game never checks for a missing service.
struct PlatformServices {
    std::unique_ptr<AdService> ads;
    std::unique_ptr<AnalyticsSink> analytics;
    std::unique_ptr<Notifications> notifications;
    std::unique_ptr<HttpFetch> http;
    std::unique_ptr<ShareSheet> share;
    std::unique_ptr<GameServiceClient> gameService;
    std::unique_ptr<GameServiceViews> gameServiceViews; // shows what gameService holds, so it goes first
    std::string timeServiceUrl; // the internet time service's base URL; empty: no internet time

    // Every empty service becomes its Null version.
    void fillMissing();
};
