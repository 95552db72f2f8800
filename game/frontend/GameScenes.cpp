// The screens the shell opens.
#include "game/frontend/GameScenes.h"

#include "game/frontend/FrontEndScene.h"
#include "game/rounds/MultiScene.h"
#include "game/shell/AppDelegate.h"

void installGameScenes(AppDelegate& app) {
    // Only the makers are stored; no scene is built here, and the shell calls one when it opens
    // that screen.
    app.sceneMakers.frontEnd = &FrontEndScene::createScene;
    app.sceneMakers.match = &MultiScene::createScene;
}
