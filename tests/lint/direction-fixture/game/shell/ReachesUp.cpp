// Lint fixture: the shell reaching up into a screen.
#include "game/rounds/GameScene.h"
#include "game/shell/AppDelegate.h"
