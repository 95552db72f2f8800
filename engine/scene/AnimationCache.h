// AnimationCache: the process-wide table of frame animations by name.
#pragma once

#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/scene/Animation.h"

#include <string>

namespace kovra {

// Holds each animation (retained) under its name until the cache is destroyed, which the director's
// teardown does. Main thread only.
class AnimationCache : public Ref {
public:
    // Built on first use.
    static AnimationCache* getInstance();
    static void destroyInstance();

    // Replaces an animation stored under the name.
    void addAnimation(Animation* animation, const std::string& name);
    // Null when the name holds none.
    Animation* getAnimation(const std::string& name) const;

private:
    AnimationCache() = default;

    static AnimationCache* s_sharedCache;

    Map<std::string, Animation*> _animations;
};

} // namespace kovra
