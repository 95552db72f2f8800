// One enemy or thief on one panel of a round: a main figure that steps out, aims and fires (or idles
// and steps back), a death figure that plays its death in its place, and the death's effects.
#pragma once

#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

class AppDelegate;
class GameScene;
struct DeathTiming;
class PlayerCharacter;

namespace kovra {
class ParticleSystemQuad;
namespace skel {
class SkeletonAnimation;
}
} // namespace kovra

// A round makes six, one per panel, and reuses them: the wave logic sends an idle one out
// (sendOut), the shot logic asks it whether a shot hit it (hasBeenHit), and one whose shot goes off
// ends the round through the play layer's enemyFired. All of its timing is scheduler entries on this
// node and actions on its two figures, so pause and resume freeze and continue it exactly. A skeleton,
// bone, slot, frame or particle file that is missing is logged and its effect skipped. Main thread
// only.
class BasicEnemy : public kovra::Node {
public:
    // Autoreleased; setupWithPanel must follow.
    static BasicEnemy* create();
    bool init() override;

    // Builds both figures and the hit particle for the panel and kind in the equipped weapon's files,
    // places them, and ends with reset. The round removes the old three nodes before calling it again.
    void setupWithPanel(int panel, bool thief);
    // "A" to "F" for panels 0 to 5, "" for anything else.
    static std::string getLetterAppendage(int panel);

    // ---- Timeline ----

    // Back to idle: hidden at the start position, one hit left, not out.
    void reset(float = 0.0f);
    // Out: the main figure steps to its target in moveTime, "entry" plays moveTime - 0.2 s in and
    // finishedMove comes at arrival; frames count toward the reaction time. The wave logic's send-out.
    void sendOut();
    // Out for the intro round: steps out and stays until shot, never aiming or firing.
    void spawnInTute(float = 0.0f);
    void playEntryAnimation(float = 0.0f);
    // Arrival: a thief idles and leaves 7/6 s later; a gunman aims 1 s before firing fireDelay later.
    void finishedMove(float = 0.0f);
    void playAimAnimation(float = 0.0f);
    // Fires: "fire" and a celebration, then the play layer's enemyFired; with Lazorz, a beam at the
    // figure's glasses that brings the figure's death 0.1 s later. Nothing once the round is over.
    void shotReady(float = 0.0f);
    void thiefExit(float = 0.0f);

    // ---- Being shot ----

    // Whether a shot counts as a hit; a hit kills (the death, its effects and, for a thief, its drop).
    // Not out, or no hit left (a dead thief, a Lazorz gunman about to die): false.
    bool hasBeenHit();
    // Ends a death: the death figure hidden and cleared, the Uzi particles gone.
    void resetDeath(float = 0.0f);
    void selectDeathParticle();
    void basicDeath();
    void particlePosUpdate(float = 0.0f);
    void multiParticleUpdate(float = 0.0f);
    void uziDeathUpdate(float = 0.0f);
    void playLazorzDeathAnimWithName(const std::string& name, bool unused);
    // "enemyHit" + name + n, n uniform in 1 to count.
    void playHitSfx(int count, const char* name);
    // The drop's sound and text: coins, an item, a rare item.
    void thiefItemSfx1(float = 0.0f);
    void thiefItemSfx2(float = 0.0f);
    void thiefItemSfx3(float = 0.0f);

    // ---- The node ----

    void update(float dt) override;
    // This node's timers and actions and both figures; its particles and decals run on.
    void pause() override;
    void resume() override;

    // ---- State (read and written by the round) ----

    float lastDelta = 0.0f; // the last frame's length
    bool dying = false;     // a Lazorz gunman killed and about to play its death
    std::string particleBone;
    std::vector<kovra::ParticleSystemQuad*> extraParticles; // Uzi death particles, children
    kovra::Size visibleSize;
    kovra::skel::SkeletonAnimation* skeleton = nullptr;      // main figure, a child
    kovra::skel::SkeletonAnimation* deathSkeleton = nullptr; // death figure, a child
    kovra::ParticleSystemQuad* hitParticle = nullptr;        // a child
    PlayerCharacter* player = nullptr;                       // the round's figure, not owned
    kovra::Vec2 startPosition;
    kovra::Vec2 targetPosition;
    std::string weaponSuffix;
    AppDelegate* app = nullptr;
    int thiefReward = 0; // the last kill's drop (ThiefDrop)
    int uziParticleCount = 0;
    int weaponMode = 0;
    bool isThief = false;
    int panel = 0;
    int hitsLeft = 1;
    bool active = false;       // out: sent out and not yet killed or back
    float frameCount = 0.0f;   // frames while out
    float secondsOut = 0.0f;   // the lengths of those frames added up
    float reactionTime = 0.0f; // seconds from being sent out to the killing hit
    float moveTime;
    float fireDelay;
    int phase = 0; // 0 stepping out or standing, 1 aiming, 2 fired

private:
    BasicEnemy();

    // The panel's row height, start and target, from the main figure's box.
    void placeForPanel();
    kovra::skel::SkeletonAnimation* makeFigure(const std::string& file);
    void makeHitParticle();
    void startDeath(const std::string& name, const DeathTiming& timing);
    // The death figure back in its set-up pose, nothing playing or pending.
    void clearDeathFigure();
    // The death figure shows the death from its set-up pose at the main figure's place.
    void showDeathFigure(const std::string& name);
    // The same, fading out after the delay.
    void showDeath(const std::string& name, float fadeDelay);
    void startLazorzDeath(const std::string& name);
    void dropThiefLoot();
    void killThief();
    void killGunman();
    void paintDeath();
    void fireLazorzBeam();
    void showDropText(const std::string& text, bool item, bool rare);

    // The play layer of the running scene, or null (logged) when no round runs.
    GameScene* round() const;
};
