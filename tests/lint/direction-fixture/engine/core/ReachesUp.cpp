// Lint fixture: the core reaching up into the scene graph through an angle-bracket include.
#include <engine/scene/Node.h>
#include "engine/math/Vec2.h"
#include <sys/socket.h>
