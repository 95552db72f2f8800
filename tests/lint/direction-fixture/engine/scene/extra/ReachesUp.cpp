// Lint fixture: a new folder that no rule names, reaching up into a round.
#include "game/rounds/GameScene.h"
