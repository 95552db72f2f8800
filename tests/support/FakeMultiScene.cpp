// The recording match scene.
#include "tests/support/FakeMultiScene.h"

#include "engine/scene/Scene.h"
#include "game/frontend/FrontEndScene.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/SceneTags.h"

#include <string>

namespace kovra::test {
// Returns null when the scene is null or when its front-end tag holds something that is not a
// FrontEndScene.
FrontEndScene* frontEndOf(const Scene* scene) {
    return scene != nullptr ? dynamic_cast<FrontEndScene*>(scene->getChildByTag(kFrontEndLayerTag)) : nullptr;
}

Scene* FakeMultiScene::createScene() {
    // The scene comes back autoreleased; the layer is made with new, initialised and autoreleased,
    // so the scene's addChild keeps it alive.
    Scene* scene = Scene::create();
    auto* layer = new FakeMultiScene();
    layer->init();
    layer->autorelease();
    // The play-layer tag is what of() searches for.
    scene->addChild(layer, 0, kPlayLayerTag);
    return scene;
}

// The dynamic_cast yields null for a play layer of any other class.
FakeMultiScene* FakeMultiScene::of(const Scene* scene) {
    return scene != nullptr ? dynamic_cast<FakeMultiScene*>(scene->getChildByTag(kPlayLayerTag)) : nullptr;
}

bool FakeMultiScene::init() {
    return Layer::init();
}

// The scene leaves the match it belongs to, never a newer one.
FakeMultiScene::~FakeMultiScene() {
    // matchId is set only by matchSaved, so a layer that never saved a match disconnects nothing,
    // and one that did disconnects its own last id.
    if (matchId) {
        GameCenterIos::shared()->disconnectMatch(*matchId);
    }
}

void FakeMultiScene::matchSaved(std::uint64_t id) {
    // A later save overwrites the id the destructor will disconnect.
    matchId = id;
    calls.push_back("matchSaved " + std::to_string(id));
}

void FakeMultiScene::setExpectedPlayers(int players) {
    calls.push_back("expectedPlayers " + std::to_string(players));
}

void FakeMultiScene::addActivePlayers(int players) {
    calls.push_back("activePlayers " + std::to_string(players));
}

void FakeMultiScene::scheduleMatchCountdown(float delay) {
    // The delay is truncated, so 2.9 is recorded as "countdown in 2".
    calls.push_back("countdown in " + std::to_string(static_cast<int>(delay)));
}

void FakeMultiScene::receivedOpponentScore(int score, bool alive, const std::string& playerId) {
    calls.push_back("score " + playerId + ": " + std::to_string(score) + (alive ? " alive" : " out"));
}

void FakeMultiScene::addPlayerAvatar(const std::string& playerId, const std::string& alias,
                                     const EquippedItems& outfit, int wins) {
    // figures backs hasAvatarOf; adding the same player twice keeps one entry in figures but two
    // lines in calls.
    figures.insert(playerId);
    calls.push_back("avatar " + playerId + " " + alias + " weapon " + std::to_string(outfit.weapon) +
                    " wins " + std::to_string(wins));
}

void FakeMultiScene::beginMatchCountdown(float delay) {
    // Begun countdowns are counted apart from the call log.
    ++countdownsBegun;
    calls.push_back("begin " + std::to_string(static_cast<int>(delay)));
}

std::vector<std::string> FakeMultiScene::callsStartingWith(const std::string& start) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
        // The match is on the prefix only, so "score" selects every opponent-score line.
        if (call.starts_with(start)) {
            found.push_back(call);
        }
    }
    return found;
}

} // namespace kovra::test
