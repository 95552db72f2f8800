// Choosing each service's back end.
#include "app/native/PlatformBackEnds.h"

#include "app/native/HouseAdService.h"
#include "app/native/OnlineGameService.h"
#include "app/native/desktop/CurlHttpFetch.h"
#include "app/native/desktop/DesktopNotificationChannel.h"
#include "app/native/desktop/FileAnalyticsSink.h"
#include "app/native/desktop/LocalNotifications.h"
#include "app/native/overlay/OverlayGameServiceViews.h"
#include "app/native/overlay/OverlayMatchmakerViews.h"
#include "app/native/overlay/OverlayShareSheet.h"
#include "app/native/svcclient/ServiceClientConfig.h"
#include "app/native/svcclient/ServiceStartGate.h"
#include "engine/platform/Application.h"
#include "game/shell/PlatformServices.h"

namespace kovra {
namespace {

// Longer than the client takes to reach a service it has just started, or to give up on it.
constexpr std::chrono::milliseconds kServiceStartWait{3000};

// Only KOVRA_ADS=none gives no advertising. Any other value, including one that ads() logs as
// unknown, gives house ads with the providers and video length read from the settings.
std::unique_ptr<AdService> makeAds(const PlatformConfig& config) {
    if (config.ads() == PlatformConfig::Ads::None) {
        return std::make_unique<NullAdService>();
    }
    return std::make_unique<HouseAdService>(config.houseVideoProviders(),
                                            static_cast<float>(config.houseVideoSeconds()));
}

std::unique_ptr<AnalyticsSink> makeAnalytics(const PlatformConfig& config,
                                             const std::string& writableFolder) {
    if (config.analytics() == PlatformConfig::Analytics::Off) {
        return std::make_unique<NullAnalyticsSink>();
    }
    // The writable folder ends in "/", so plain concatenation puts the file named analytics inside
    // it.
    return std::make_unique<FileAnalyticsSink>(writableFolder + "analytics");
}

std::unique_ptr<NotificationChannel> makeChannel(PlatformConfig::Notify mode,
                                                 const std::string& writableFolder) {
    // The log path is built once and shared by the File and the automatic channels.
    const std::string log = writableFolder + "notifications.log";
    switch (mode) {
    case PlatformConfig::Notify::Desktop:
        return std::make_unique<DesktopNotificationChannel>();
    case PlatformConfig::Notify::File:
        return std::make_unique<FileNotificationChannel>(log);
    case PlatformConfig::Notify::Denied:
        return std::make_unique<DeniedNotificationChannel>();
    // Auto and any other mode land here. Off never does, because makeNotifications handles it
    // first. The automatic channel is given both a desktop channel and a file channel writing to
    // the same log.
    default:
        return std::make_unique<AutoNotificationChannel>(std::make_unique<DesktopNotificationChannel>(),
                                                         std::make_unique<FileNotificationChannel>(log));
    }
}

std::unique_ptr<Notifications> makeNotifications(const PlatformConfig& config,
                                                 const std::string& writableFolder) {
    // Off means no channel and no reminders file at all.
    if (config.notify() == PlatformConfig::Notify::Off) {
        return std::make_unique<NullNotifications>();
    }
    return std::make_unique<LocalNotifications>(makeChannel(config.notify(), writableFolder),
                                                writableFolder + "reminders.json");
}

// Switched off (or an endpoint this version cannot reach): never signed in, and no socket.
std::unique_ptr<GameServiceClient> makeGameService(const PlatformConfig& config,
                                                   const std::string& writableFolder) {
    // configFrom decides whether the client is enabled. A disabled client still has to tell an
    // explicit "off" apart from an address that cannot be used.
    svc::ServiceClientConfig client = OnlineGameService::configFrom(config, writableFolder);
    if (!client.enabled) {
        const std::string address = config.value("KOVRA_SERVICE");
        // An explicit "off" gives a null client with no problem text. Any other rejected address
        // gives a null client that carries serviceAddressProblem's description of it.
        return address == "off"
                   ? std::make_unique<NullGameServiceClient>()
                   : std::make_unique<NullGameServiceClient>(svc::serviceAddressProblem(address));
    }
    return std::make_unique<OnlineGameService>(std::move(client));
}

} // namespace

// Each slot is filled only when it is empty, so a service installed beforehand is kept untouched.
void installLinuxBackEnds(PlatformServices& services, const PlatformConfig& config, Clipboard& clipboard,
                          const std::string& writableFolder) {
    if (!services.ads) {
        services.ads = makeAds(config);
    }
    if (!services.analytics) {
        services.analytics = makeAnalytics(config, writableFolder);
    }
    if (!services.notifications) {
        services.notifications = makeNotifications(config, writableFolder);
    }
    if (!services.http) {
        // The internet time comes from the game service: a request made while the game is starting
        // the service waits until it listens.
        services.http = std::make_unique<CurlHttpFetch>(
            CurlHttpFetch::Limits{}, CurlHttpFetch::kLibcurl,
            [](const std::string& url) { svc::ServiceStartGate::shared().waitFor(url, kServiceStartWait); });
    }
    if (!services.share) {
        services.share = std::make_unique<OverlayShareSheet>(clipboard, [](const std::string& url) {
            // Without an application instance, a shared link is simply not opened.
            if (Application* application = Application::getInstance()) {
                application->openURL(url);
            }
        });
    }
    // This must come before the two views below, because both are built on a reference to
    // *services.gameService.
    if (!services.gameService) {
        services.gameService = makeGameService(config, writableFolder);
    }
    if (!services.gameServiceViews) {
        services.gameServiceViews = std::make_unique<OverlayGameServiceViews>(*services.gameService);
    }
    if (!services.matchmakerViews) {
        services.matchmakerViews = std::make_unique<OverlayMatchmakerViews>(*services.gameService);
    }
    if (services.timeServiceUrl.empty()) {
        // timeUrl() may itself be empty when the time service is off, and the slot then stays
        // empty.
        services.timeServiceUrl = config.timeUrl();
    }
}

} // namespace kovra
