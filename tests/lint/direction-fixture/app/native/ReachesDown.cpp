// Lint fixture: the host including its own folders, the service's client and protocol, and the game.
#include "app/native/overlay/SystemOverlayHost.h"
#include "app/native/desktop/Clipboard.h"
#include "app/native/svcclient/ServiceClient.h"
#include "svc/proto/Messages.h"
#include <game/frontend/FrontEndScene.h>
#include <SDL2/SDL.h>
