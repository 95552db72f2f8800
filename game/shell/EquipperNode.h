// Dressing a figure: an outfit, or one item, turned into the figure skeleton's slot changes and the
// weapon's ready pose.
#pragma once

#include "engine/scene/Node.h"
#include "game/shell/EquippedItems.h"

namespace kovra::skel {
class SkeletonAnimation;
}

// Stateless: the operations are static and act on the figure handed to them. An index above its
// table counts as the category's default; a negative one changes nothing. An attachment the figure's
// skin lacks is refused with a log line and leaves the slot as it was; a null figure is refused with
// a log line. Screens that dress figures keep an instance as a child. Main thread only.
class EquipperNode : public kovra::Node {
public:
    // Autoreleased; null when init fails.
    static EquipperNode* create();
    bool init() override;

    // The weapon first, then hat, hair, face, glasses, torso and shoes.
    static void equipAll(EquippedItems outfit, kovra::skel::SkeletonAnimation* figure);
    // The weapon's looping ready pose on track 0; indices 5 and 6 leave the pose running.
    static void equipWeapon(int index, kovra::skel::SkeletonAnimation* figure);
    static void equipHat(int index, kovra::skel::SkeletonAnimation* figure);
    static void equipHair(int index, kovra::skel::SkeletonAnimation* figure);
    static void equipFace(int index, kovra::skel::SkeletonAnimation* figure);
    // Never clears the slot: index 0 is the plain glasses.
    static void equipGlasses(int index, kovra::skel::SkeletonAnimation* figure);
    // Writes the front and then the back slot.
    static void equipTorso(int index, kovra::skel::SkeletonAnimation* figure);
    // The same attachment on both feet; index 0 is the bare foot.
    static void equipShoes(int index, kovra::skel::SkeletonAnimation* figure);
};
