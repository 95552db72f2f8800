// Lint fixture: the front end including every folder below it.
#include "game/rounds/GameScene.h"
#include "game/shell/PlayLayer.h"
#include "engine/skeleton/SkeletonAnimation.h"
