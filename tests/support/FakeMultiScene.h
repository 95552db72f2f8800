// A match scene for tests of the wrapper's match half: a play layer that records every call the wrapper
// makes of the running match scene, in order, and, as the real one does, leaves its own match when it
// goes.
#pragma once

#include "game/rounds/GameScene.h"
#include "game/shell/MatchPlayLayer.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class FrontEndScene;

namespace kovra {
class Scene;
}

namespace kovra::test {

// The front end of the scene; null when it holds none.
FrontEndScene* frontEndOf(const Scene* scene);

class FakeMultiScene : public GameScene, public MatchPlayLayer {
public:
    // A scene holding a new layer under the play-layer tag (autoreleased).
    static Scene* createScene();
    // The layer of a scene made by createScene; null for any other.
    static FakeMultiScene* of(const Scene* scene);

    ~FakeMultiScene() override;
    bool init() override;

    void matchSaved(std::uint64_t matchId) override;
    void stopLoading() override { calls.push_back("stopLoading"); }
    void setExpectedPlayers(int players) override;
    void showLobbyStatus(const std::string& text) override { calls.push_back("status " + text); }
    void addActivePlayers(int players) override;
    void scheduleMatchCountdown(float delay) override;
    void receivedOpponentScore(int score, bool alive, const std::string& playerId) override;
    bool hasAvatarOf(const std::string& playerId) const override { return figures.contains(playerId); }
    void addPlayerAvatar(const std::string& playerId, const std::string& alias, const EquippedItems& outfit,
                         int wins) override;
    void beginMatchCountdown(float delay) override;

    // Only the calls whose text starts so.
    std::vector<std::string> callsStartingWith(const std::string& start) const;

    std::vector<std::string> calls; // "score p…: 300 alive", "avatar p… Alpha weapon 2 wins 3", …
    std::set<std::string> figures;
    std::optional<std::uint64_t> matchId;
    int countdownsBegun = 0;
};

} // namespace kovra::test
