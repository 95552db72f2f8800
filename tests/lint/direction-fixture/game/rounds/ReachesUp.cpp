// Lint fixture: a round reaching up into the front end.
#include "game/frontend/FrontEndScene.h"
#include "engine/scene/Layer.h"
