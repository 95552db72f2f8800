// The round the front end starts.
#include "game/rounds/RoundStart.h"

#include "game/rounds/GameScene.h"

GameScene* createSinglePlayerRound() {
    return GameScene::create();
}
