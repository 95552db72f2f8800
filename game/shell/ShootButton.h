// The game's button: a skeleton figure the player presses by shooting it, with a decal, a burst of
// particles and sounds where the shot lands, and an optional blinking "new" tag.
#pragma once

#include "engine/math/Color.h"
#include "engine/skeleton/SkeletonAnimation.h"

#include <string>

namespace kovra {
class Sprite;
}

// Built from the cached skeleton data, which it never owns. Hit tests take touch points in design
// space and compare them in the parent's space, so a button hits where it is drawn inside a moved or
// scaled parent too. Owners set shotColour, idleAnimation and returnToIdle after creating it and start
// the idle animation themselves. Main thread only.
class ShootButton : public kovra::skel::SkeletonAnimation {
public:
    // From the skeleton file's cached data; the atlas file and the scale are not used (the shared
    // atlas is). Null, with a log line, when the data cannot be read. Autoreleased.
    static ShootButton* createWithFile(const std::string& skeletonFile, const std::string& atlasFile,
                                       float scale);
    ~ShootButton() override;

    // Builds the hidden "new" tag above the button, in the button's parent; refused with a log line
    // while the button has no parent or the tag's frame is missing.
    void createNewLabel();
    // Shows the tag, blinking once a second for ever.
    void addNewLabel();
    // Removes the node from its parent with clean-up: the end of the shot effects.
    void removeNode(kovra::Node* node);

    // Whether the point lies strictly inside the circle of half the bounding box's width, coordinates
    // truncated to whole points.
    bool pointCircleCollision(kovra::Vec2 point) const;
    // The same against half the width of the "shadow" slot's region, times the x scale; false without
    // that slot, while it shows nothing, or when it shows anything but a region.
    bool customBoundingBoxCircle(kovra::Vec2 point) const;
    // The "shot" animation (then the idle one after a second, with returnToIdle), a decal and a burst
    // of particles at the point for a second, and the sounds "buttonShoot" and "buttonClick".
    void shot(kovra::Vec2 point);

    kovra::Color3B shotColour = kovra::Color3B::BLACK; // tints the decal and the particles
    std::string idleAnimation;                         // queued after a shot with returnToIdle
    float particleScale = 0.0f;                        // the art's resource scale at creation
    bool returnToIdle = false;
    kovra::Sprite* newLabel = nullptr; // retained; lives in the button's parent

private:
    explicit ShootButton(kovra::skSkeletonData* data);

    // The point in the parent's space (the space the button's position is in).
    kovra::Vec2 inParentSpace(kovra::Vec2 point) const;
    bool withinRadius(kovra::Vec2 point, float radius) const;
    void addDecal(kovra::Vec2 point);
    void addParticles(kovra::Vec2 point);
    // A second's wait, then removeNode on the node.
    void removeAfterShot(kovra::Node* node);
};
