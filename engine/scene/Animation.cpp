// Frame animations and their frames.
#include "engine/scene/Animation.h"

#include "engine/scene/SpriteFrame.h"

namespace kovra {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits) {
    // A null sprite frame yields null, so no frame ever holds a null pointer and the destructor
    // can release without a test.
    if (spriteFrame == nullptr) {
        return nullptr;
    }
    auto* frame = new AnimationFrame(spriteFrame, delayUnits);
    frame->autorelease();
    return frame;
}

AnimationFrame::AnimationFrame(SpriteFrame* spriteFrame, float delayUnits)
    : _spriteFrame(spriteFrame), _delayUnits(delayUnits) {
    // Retained here and released in the destructor, so the sprite frame stays alive at least as
    // long as this animation frame.
    _spriteFrame->retain();
}

AnimationFrame::~AnimationFrame() {
    _spriteFrame->release();
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& spriteFrames, float delayPerUnit,
                                             unsigned int loops) {
    Vector<AnimationFrame*> frames(spriteFrames.size());
    for (SpriteFrame* spriteFrame : spriteFrames) {
        // Each frame gets exactly one delay unit, so it shows for delayPerUnit seconds. Null
        // entries are skipped, so the animation can have fewer frames than the input.
        if (AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f)) {
            frames.pushBack(frame);
        }
    }
    return create(frames, delayPerUnit, loops);
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
    auto* animation = new Animation(frames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

Animation::Animation(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
    : _frames(frames), _delayPerUnit(delayPerUnit), _loops(loops) {}

// Sums every frame's delay units and then scales by the seconds per unit. Frames of 1, 1 and 2
// units at 0.1 s per unit give 4 × 0.1 = 0.4 s. With no frames the result is 0, and loops are not
// counted.
float Animation::getDuration() const {
    float units = 0.0f;
    for (const AnimationFrame* frame : _frames) {
        units += frame->getDelayUnits();
    }
    return units * _delayPerUnit;
}

} // namespace kovra
