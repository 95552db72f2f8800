// The animation cache.
#include "engine/scene/AnimationCache.h"

namespace kovra {

AnimationCache* AnimationCache::s_sharedCache = nullptr;

AnimationCache* AnimationCache::getInstance() {
    // Built lazily and never autoreleased. After destroyInstance releases it and clears the
    // pointer, the next call builds a new, empty cache.
    if (s_sharedCache == nullptr) {
        s_sharedCache = new AnimationCache();
    }
    return s_sharedCache;
}

void AnimationCache::destroyInstance() {
    if (s_sharedCache != nullptr) {
        s_sharedCache->release();
        s_sharedCache = nullptr;
    }
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    // A null animation is ignored and leaves any animation already stored under the name in place.
    if (animation != nullptr) {
        _animations.insert(name, animation);
    }
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    return _animations.at(name);
}

} // namespace kovra
