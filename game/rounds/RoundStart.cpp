// The round the front end starts: a placeholder until the round itself is built.
#include "game/rounds/RoundStart.h"

#include "game/rounds/PlaceholderRound.h"

GameScene* createSinglePlayerRound() {
    return PlaceholderRound::create();
}
