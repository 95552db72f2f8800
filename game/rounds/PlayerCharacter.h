// The player's figure in a round: the live figure that poses at the panels shot, three copies that
// leave an after-image of the pose just left, the Lazorz beams and bursts, and the death particles.
#pragma once

#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

#include <array>
#include <string>
#include <vector>

class AppDelegate;
class BasicEnemy;
class EquipperNode;

namespace kovra {
class ParticleSystemQuad;
namespace skel {
class SkeletonAnimation;
}
} // namespace kovra

// Holds no game rules: the round decides the poses (playAnimation), the beams (lazorzSingleShot) and
// the death. Every animation name gets the weapon's suffix (modifyAnimName). A bone, frame or
// particle file that is missing is logged and its effect skipped. Main thread only.
class PlayerCharacter : public kovra::Node {
public:
    // Autoreleased; add it to the round's layer, then setup.
    static PlayerCharacter* create();
    bool init() override;
    // Builds the figure and its copies in the equipped weapon's file, sizes and places it, starts
    // "ready" and dresses all four in the equipped outfit. False (logged) when the file cannot be read.
    bool setup();

    // The name followed by the weapon's suffix ("" in Pistols mode).
    std::string modifyAnimName(const std::string& name) const;

    // ---- Poses ----

    // Plays the pose (0 to 20) once and leaves an after-image of the one before. Nothing once the
    // figure is no longer alive.
    void playAnimation(int pose);
    // The copy shows the pose it reached at opacity 90 and fades out.
    void matrixEffectFinish(kovra::Node* afterImage);
    // "shotA" to "shotF" by the killer's panel ("shotA" for any other value).
    void playDeathAnimation(int killerPanel);
    // One of the three shame gestures, after the third miss.
    void forceDishonourAnimation(float = 0.0f);

    // ---- Lazorz ----

    // One beam (0 the left gun, 1 the right) at the panel: to its enemy's head or target bone when
    // the enemy is out (a burst where it strikes), else to the tap point of that panel's tap.
    void lazorzSingleShot(int beam, int panel, bool enemyOut, int firstPanel, int unused = 0);
    // The burst where a beam struck the enemy of the panel.
    void lazorzParticleWithEnemy(int panel, kovra::Vec2 point);
    // An enemy's beam struck the glasses: a burst there and the death by killerPanel.
    void lazorzParticleTrigger();

    // ---- Death particles, started by the round at game over ----

    void particlePosUpdate(float = 0.0f);
    void multiParticleUpdate(float = 0.0f);
    // One more Uzi particle, from the panel across from the killer; stops itself after five.
    void uziDeathUpdate(float = 0.0f);
    // The panel across the figure's letter: 0 "F" … 5 "A"; "" for anything else.
    static std::string getOppositeLetterAppendage(int panel);

    // ---- The node ----

    // This node and the live figure; the after-images, beams and particles run on.
    void pause() override;
    void resume() override;

    // ---- State (read and written by the round) ----

    std::vector<BasicEnemy*> enemies; // the round's enemies by panel; not owned
    kovra::Size visibleSize;
    kovra::skel::SkeletonAnimation* figure = nullptr; // the live figure, a child
    std::array<kovra::skel::SkeletonAnimation*, 3> afterImages{};
    kovra::skel::SkeletonAnimation* currentFigure = nullptr; // the figure every pose plays on
    kovra::skel::SkeletonAnimation* nextAfterImage = nullptr;
    kovra::Vec2 firstTouchLocation;
    kovra::Vec2 secondTouchLocation;
    kovra::ParticleSystemQuad* deathParticle = nullptr; // made by the round at game over
    std::string particleBone;
    std::vector<kovra::ParticleSystemQuad*> extraParticles; // Uzi death particles, children
    AppDelegate* app = nullptr;
    EquipperNode* equipper = nullptr;
    std::string weaponSuffix;
    int uziParticleCount = 0;
    int killerPanel = 0;
    int weaponMode = 0;
    int currentPose = 0;
    bool isAlive = true;
    std::string currentAnimName;
    std::string skeletonFile;
    int nextAfterImageIndex = 0;

private:
    PlayerCharacter() = default;

    // The enemy standing on the panel, or null.
    BasicEnemy* enemyAt(int panel) const;
    // Where the beam at the panel ends, and whether it strikes the enemy there.
    bool beamTarget(int panel, bool enemyOut, int firstPanel, kovra::Vec2& target) const;
    void addBurst(const std::string& file, kovra::Vec2 point);
};
