// Lint fixture: the wire protocol reaching up into the game.
#include "game/shell/AppDelegate.h"
#include "engine/core/Log.h"
#include <openssl/evp.h>
