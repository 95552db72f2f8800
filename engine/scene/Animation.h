// Frame animations: sprite frames in order, each shown for a number of delay units.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"

namespace kovra {

class SpriteFrame;

// One frame of a frame animation: a sprite frame (retained) and how many delay units it lasts.
class AnimationFrame : public Ref {
public:
    // Autoreleased; null for a null sprite frame.
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits);

    ~AnimationFrame() override;

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    float getDelayUnits() const { return _delayUnits; }

private:
    AnimationFrame(SpriteFrame* spriteFrame, float delayUnits);

    SpriteFrame* _spriteFrame; // retained
    float _delayUnits;
};

// A sequence of animation frames played loops times, one delay unit lasting delayPerUnit seconds.
class Animation : public Ref {
public:
    // Autoreleased; every frame lasts one unit.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& spriteFrames, float delayPerUnit,
                                             unsigned int loops = 1);
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned int loops = 1);

    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    unsigned int getLoops() const { return _loops; }
    // One loop, in seconds.
    float getDuration() const;

private:
    Animation(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops);

    Vector<AnimationFrame*> _frames;
    float _delayPerUnit;
    unsigned int _loops;
};

} // namespace kovra
