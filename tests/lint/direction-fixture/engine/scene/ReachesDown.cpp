// Lint fixture: the scene graph including what lies below it.
#include "engine/renderer/Renderer.h"
#include "engine/math/Vec2.h"
