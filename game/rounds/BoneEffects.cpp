// Bone points, bone-following particles and beams, for the figure and the enemies.
#include "game/rounds/BoneEffects.h"

#include "engine/core/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/EnemyRules.h"

#include <cmath>

using namespace kovra;

namespace {

// The point given in world space, in the node's parent's space.
Vec2 inParentSpace(const Node* node, Vec2 world) {
    const Node* parent = node->getParent();
    // A node without a parent gets the world point unchanged.
    return parent != nullptr ? parent->convertToNodeSpace(world) : world;
}

} // namespace

std::optional<Vec2> bonePoint(const skel::SkeletonAnimation* figure, const std::string& bone) {
    // A null figure counts as a missing bone: logged, with no point returned.
    const skBone* found = figure != nullptr ? figure->findBone(bone) : nullptr;
    if (found == nullptr) {
        log("Round: the figure has no bone \"%s\"", bone.c_str());
        return std::nullopt;
    }
    // The bone's coordinates are in the figure's space and converted to world space.
    return figure->convertToWorldSpace(Vec2(found->worldX, found->worldY));
}

bool placeOnBone(Node* node, const skel::SkeletonAnimation* figure, const std::string& bone) {
    const std::optional<Vec2> point = bonePoint(figure, bone);
    if (!point) {
        return false;
    }
    // A null node still reports true, since the bone exists.
    if (node != nullptr) {
        node->setPosition(inParentSpace(node, *point));
    }
    return true;
}

bool placeOnParticleBones(const std::vector<ParticleSystemQuad*>& particles,
                          const skel::SkeletonAnimation* figure) {
    bool allPlaced = true;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        // placeOnBone is called first, so every particle is placed even after one has failed.
        // Particle i follows bone "particle" + (i + 1).
        allPlaced = placeOnBone(particles[i], figure, "particle" + std::to_string(i + 1)) && allPlaced;
    }
    return allPlaced;
}

void removeParticles(std::vector<ParticleSystemQuad*>& particles) {
    // Removed from the last to the first, then the list is emptied, so no removed pointer stays in
    // it.
    for (auto it = particles.rbegin(); it != particles.rend(); ++it) {
        (*it)->removeFromParent();
    }
    particles.clear();
}

ParticleSystemQuad* addParticle(Node* parent, const std::string& file, float scale, int z) {
    ParticleSystemQuad* particle = ParticleSystemQuad::create(file);
    // A particle file that fails to load gives null, and callers skip the effect.
    if (particle == nullptr) {
        return nullptr;
    }
    particle->setScale(scale);
    parent->addChild(particle, z);
    return particle;
}

bool addUziParticle(Node* parent, const skel::SkeletonAnimation* figure, const std::string& file, float scale,
                    int z, int& count, std::vector<ParticleSystemQuad*>& particles) {
    // The count rises even when the particle fails to load, so bone numbers and the stop condition
    // stay in step with the attempts.
    ++count;
    if (ParticleSystemQuad* particle = addParticle(parent, file, scale, z)) {
        placeOnBone(particle, figure, "particle" + std::to_string(count));
        particles.push_back(particle);
    }
    return count >= kUziParticleCount;
}

CallFuncN* removeSelf() {
    return CallFuncN::create([](Node* node) { node->removeFromParent(); });
}

float beamRotation(Vec2 from, Vec2 to) {
    // The angle in degrees from from to to, shifted by 180. For example, (0,0) to (10,0) gives 0,
    // and (0,0) to (0,10) gives 270.
    return std::atan2(from.y - to.y, from.x - to.x) * -57.29578f + 180.0f;
}

Sprite* fireBeam(Node* parent, const std::string& frame, Vec2 from, Vec2 to, float seconds, int z,
                 std::function<void()> arrived) {
    Sprite* beam = Sprite::createWithSpriteFrameName(frame);
    if (beam == nullptr || parent == nullptr) {
        return nullptr;
    }
    // Anchored at its left middle, so the beam's tail sits on from and it turns around that point.
    beam->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    beam->setRotation(beamRotation(from, to));
    parent->addChild(beam, z);
    // Positioned only after addChild, since inParentSpace needs the parent.
    beam->setPosition(inParentSpace(beam, from));
    auto* fly = MoveTo::create(seconds, inParentSpace(beam, to));
    CallFuncN* go = removeSelf();
    // What the beam starts where it lands runs before the beam leaves its parent.
    if (arrived) {
        beam->runAction(Sequence::create(fly, CallFunc::create(std::move(arrived)), go, nullptr));
    } else {
        beam->runAction(Sequence::create(fly, go, nullptr));
    }
    return beam;
}
