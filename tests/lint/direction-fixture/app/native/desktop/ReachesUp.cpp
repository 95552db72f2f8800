// Lint fixture: a desktop back end reaching up into the host's panels.
#include "app/native/overlay/ShareView.h"
#include "game/shell/HttpFetch.h"
