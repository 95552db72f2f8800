// Lint fixture: the renderer reaching up into the scene graph.
#include "engine/scene/Node.h"
#include "engine/platform/GLFunctions.h"
