// The game service on Linux: the game's requests carried by the service client to kovra-svc.
#pragma once

#include "app/native/svcclient/ServiceClientConfig.h"
#include "game/shell/GameServiceClient.h"

#include <memory>

namespace kovra {

class PlatformConfig;

namespace svc {
class ServiceClient;
}

// Answers and events arrive through the main-thread queue; none arrives once the object is gone. Main
// thread only.
class OnlineGameService : public GameServiceClient {
public:
    explicit OnlineGameService(svc::ServiceClientConfig config);
    ~OnlineGameService() override;

    // The client's settings from the platform settings (KOVRA_SERVICE, KOVRA_SERVICE_AUTOSTART,
    // KOVRA_SIGNIN, KOVRA_ALIAS), its identity in the writable folder (ending in "/").
    static svc::ServiceClientConfig configFrom(const PlatformConfig& settings,
                                               const std::string& writableFolder);

    void start(Events events) override;
    bool isEnabled() const override;
    bool isSignedIn() const override;
    std::optional<GameServicePlayer> player() const override;
    std::string endpoint() const override;
    std::string lastError() const override;
    void retryNow() override;
    void signInWithAlias(const std::string& alias) override;
    bool isValidAlias(std::string_view alias) const override;

    void reportAchievement(const std::string& id, double percent,
                           GameServiceHandler<AchievementReport> handler) override;
    void listAchievements(GameServiceHandler<std::vector<AchievementProgress>> handler) override;
    void reportScore(const std::string& boardId, std::int64_t score,
                     GameServiceHandler<GameServiceDone> handler) override;
    void queryRank(const std::string& boardId, GameServiceHandler<RankAnswer> handler) override;
    void topScores(const std::string& boardId, int count,
                   GameServiceHandler<std::vector<BoardRow>> handler) override;
    void setAlias(const std::string& alias, GameServiceHandler<GameServiceDone> handler) override;

private:
    svc::ServiceClientConfig _config;
    Events _events;
    std::unique_ptr<svc::ServiceClient> _client; // its results never outlive it
    std::optional<std::string> _renamedAlias;    // the alias set since the last sign-in
    bool _started = false;
};

} // namespace kovra
