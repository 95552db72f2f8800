// The Null services, and filling the gaps with them.
#include "game/shell/PlatformServices.h"

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

// Only empty pointers are replaced, so services or fakes set beforehand stay. After this call
// every service member is non-null, and timeServiceUrl is left untouched.
void PlatformServices::fillMissing() {
    if (!ads) {
        ads = std::make_unique<NullAdService>();
    }
    if (!analytics) {
        analytics = std::make_unique<NullAnalyticsSink>();
    }
    if (!notifications) {
        notifications = std::make_unique<NullNotifications>();
    }
    if (!http) {
        http = std::make_unique<NullHttpFetch>();
    }
    if (!share) {
        share = std::make_unique<NullShareSheet>();
    }
    if (!gameService) {
        gameService = std::make_unique<NullGameServiceClient>();
    }
    if (!gameServiceViews) {
        gameServiceViews = std::make_unique<NullGameServiceViews>();
    }
}

void NullHttpFetch::get(const std::string& url, Completion completion) {
    // The url is copied into the task because the caller's string may be gone when it runs. The
    // completion gets a default result whose only set field is the error naming the url.
    kovra::MainThreadQueue::shared().post([completion = std::move(completion), url] {
        HttpResult result;
        result.error = "no network service for " + url;
        completion(result);
    });
}

// Posted so the answer arrives later, as with real back ends. It is always true, matching
// permitted(), and checkPermission answers through here as well.
void NullNotifications::requestPermission(PermissionAnswer answer) {
    kovra::MainThreadQueue::shared().post([answer = std::move(answer)] { answer(true); });
}

// Nothing is shown; the text and link only go to the log.
void NullShareSheet::show(const ShareRequest& request) {
    kovra::log("Share: no share sheet; \"%s\" %s", request.text.c_str(), request.link.c_str());
}
