// What the figure and the enemies share: points of a skeleton's bones on screen, particles that
// follow bones, and the Lazorz beams that fly from a gun to a target.
#pragma once

#include "engine/math/Vec2.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kovra {
class CallFuncN;
class Node;
class ParticleSystemQuad;
class Sprite;
namespace skel {
class SkeletonAnimation;
}
} // namespace kovra

// The bone's world position as the runtime keeps it, through the skeleton node into world space;
// none, logged, when the figure is null or has no such bone.
std::optional<kovra::Vec2> bonePoint(const kovra::skel::SkeletonAnimation* figure, const std::string& bone);

// Puts the node (in its parent's space) on the bone's point. False, leaving it where it is, when the
// bone is missing (logged), so that a follower called every frame can stop.
bool placeOnBone(kovra::Node* node, const kovra::skel::SkeletonAnimation* figure, const std::string& bone);
// Puts the i-th particle (from 1) on the figure's bone "particle<i>"; false when a bone is missing.
bool placeOnParticleBones(const std::vector<kovra::ParticleSystemQuad*>& particles,
                          const kovra::skel::SkeletonAnimation* figure);
// Removes every particle from its parent, last first, and empties the list.
void removeParticles(std::vector<kovra::ParticleSystemQuad*>& particles);

// A particle system from the file at the scale, added to the parent at z; null when the file cannot
// be read (the engine logs it).
kovra::ParticleSystemQuad* addParticle(kovra::Node* parent, const std::string& file, float scale, int z);
// The next Uzi death particle: the count grows by one (n), and a particle from the file stands on
// the figure's bone "particle<n>", under the parent at z, appended to the list. Whether the count
// has reached five.
bool addUziParticle(kovra::Node* parent, const kovra::skel::SkeletonAnimation* figure,
                    const std::string& file, float scale, int z, int& count,
                    std::vector<kovra::ParticleSystemQuad*>& particles);

// An action that removes its node from its parent.
kovra::CallFuncN* removeSelf();

// The rotation of a beam drawn from one point toward the other, in degrees clockwise.
float beamRotation(kovra::Vec2 from, kovra::Vec2 to);
// A beam sprite from the frame, anchored at its middle left on `from` (world points), added to the
// parent at z: it flies to `to` in the time given, goes, and then `arrived` runs (when given). Null
// when the frame is missing (the engine logs it).
kovra::Sprite* fireBeam(kovra::Node* parent, const std::string& frame, kovra::Vec2 from, kovra::Vec2 to,
                        float seconds, int z, std::function<void()> arrived = {});
