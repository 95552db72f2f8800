// The play layer's identity for video rewards.
#include "game/rounds/GameScene.h"

namespace {

std::uint64_t nextOfferToken() {
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

GameScene::GameScene() : _offerToken(nextOfferToken()) {}
