// The scenes the shell opens without naming their screens: the game hands it their makers before launch.
#pragma once

#include <functional>

namespace kovra {
class Scene;
}

// Each maker returns a new scene, or null when it cannot be built; an empty one makes nothing.
struct SceneMakers {
    std::function<kovra::Scene*()> frontEnd; // the menu: the start scene unless the host set another
    std::function<kovra::Scene*()> match;    // the online match's, its play layer a MatchPlayLayer
};
