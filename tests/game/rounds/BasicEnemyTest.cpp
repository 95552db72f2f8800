// The enemy through the harness against a stand-in round: set-up on every panel, the gunman's and the
// thief's timelines, the timing windows on their frame edges, pause and resume, deaths by weapon with
// their effects and sounds, the thief's drops, and what a player sees.
#include "engine/core/RandomHelper.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Slot.h"
#include "game/rounds/EnemyRules.h"
#include "game/rounds/PanelTable.h"
#include "game/rounds/RoundNames.h"
#include "tests/game/rounds/StandInRound.h"
#include "tests/support/AssetTreeWithout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test {
namespace {

constexpr float kMoveTime = 0.2f;
constexpr float kSlack = 1e-3f;

// Frames after an event against the time the rules give: never early, and at most two frames late
// per timer or action in the chain (each starts counting a frame late).
void expectOnTime(int frames, float seconds, int timers = 1) {
    const float at = static_cast<float>(frames) * kFrameStep;
    EXPECT_GE(at, seconds - kSlack) << "frame " << frames;
    EXPECT_LE(at, seconds + 2.0f * static_cast<float>(timers) * kFrameStep + kSlack) << "frame " << frames;
}

class EnemyTest : public RoundTest {
protected:
    BasicEnemy* enemy(int panel) const { return round->enemies[static_cast<std::size_t>(panel)]; }

    void sendOut(std::initializer_list<int> panels, float moveTime = kMoveTime) {
        for (int panel : panels) {
            enemy(panel)->moveTime = moveTime;
            enemy(panel)->sendOut();
        }
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            game.step();
        }
    }
    bool fired(const BasicEnemy* e) const {
        return std::find(round->fired.begin(), round->fired.end(), e) != round->fired.end();
    }
    // Effects played so far whose name starts with the prefix ("enemyHitPistol").
    int plays(std::string_view prefix) {
        int count = 0;
        for (const auto& request : game.audio().requests()) {
            count += request.kind == AudioLog::Kind::PlayEffect && request.file.starts_with(prefix) ? 1 : 0;
        }
        return count;
    }
    // Seeds the engine so that its next draw from 1 to range lies in [least, most].
    void seedForDraw(int range, int least, int most) {
        for (std::uint32_t seed = 1; seed < 100000; ++seed) {
            RandomHelper::seedForTesting(seed);
            const int draw = random(1, range);
            if (draw >= least && draw <= most) {
                RandomHelper::seedForTesting(seed);
                return;
            }
        }
        FAIL() << "no seed draws from " << least << " to " << most;
    }
    // The floating texts of the round, by their text.
    std::vector<std::string> floatingTexts() const {
        std::vector<std::string> texts;
        for (Node* child : round->getChildren()) {
            const auto* label = dynamic_cast<DoubleLabel*>(child);
            if (label != nullptr && label != round->scoreLabel && label->mainLabel != nullptr) {
                texts.push_back(label->mainLabel->getString());
            }
        }
        return texts;
    }
};

// ---- Set-up ----------------------------------------------------------------------------------------

// Each panel's figures come from its row's file, stand 0.3168 of the screen tall, face the figure
// (mirrored on the right), and wait outside their edge, hidden, to step to their place.
TEST_F(EnemyTest, SetUpPlacesEachPanelsFiguresFromItsRowsFile) {
    startRound(0);
    const Size size = round->visibleSize;
    const float top = static_cast<float>(size.height - size.height * 0.02 * static_cast<double>(0.33f));
    const float rows[] = {top, size.height / 2, size.height - top};
    const float targetInsets[] = {0.1f, 0.0f, 0.2f};
    for (int panel = 0; panel < kPanelCount; ++panel) {
        SCOPED_TRACE(panel);
        const BasicEnemy* e = enemy(panel);
        const bool right = panel >= 3;
        EXPECT_EQ(e->panel, panel);
        EXPECT_FALSE(e->isThief);
        EXPECT_FALSE(e->active);
        EXPECT_EQ(e->hitsLeft, 1);
        EXPECT_FLOAT_EQ(e->moveTime, 0.5f);
        EXPECT_FLOAT_EQ(e->fireDelay, 1.5f);
        EXPECT_EQ(e->particleBone, "particle");
        ASSERT_NE(e->skeleton, nullptr);
        EXPECT_FALSE(e->skeleton->isVisible());
        EXPECT_EQ(e->deathSkeleton->getOpacity(), 0);
        EXPECT_EQ(e->skeleton->getScaleX() < 0, right);
        EXPECT_FLOAT_EQ(e->deathSkeleton->getScaleX(), e->skeleton->getScaleX());
        EXPECT_FLOAT_EQ(e->deathSkeleton->getScaleY(), e->skeleton->getScaleY());
        e->skeleton->setAnimation(0, "entry", false);
        e->skeleton->update(0.0f);
        const Rect box = e->skeleton->getBoundingBox();
        EXPECT_NEAR(box.size.height, 0.3168f * size.height, 0.01f);
        const float w = box.size.width;
        const float edge = right ? size.width : 0.0f;
        const float inward = right ? -1.0f : 1.0f;
        EXPECT_NEAR(e->startPosition.x, edge - inward * 1.5f * w, 0.01f);
        EXPECT_NEAR(e->targetPosition.x, edge + inward * targetInsets[panel % 3] * w, 0.01f);
        EXPECT_FLOAT_EQ(e->startPosition.y, rows[panel % 3]);
        EXPECT_FLOAT_EQ(e->targetPosition.y, rows[panel % 3]);
        EXPECT_EQ(e->skeleton->getPosition(), e->startPosition);
        ASSERT_NE(e->hitParticle, nullptr);
        EXPECT_FALSE(e->hitParticle->isActive());
        EXPECT_TRUE(e->hitParticle->getPlistFile().ends_with(
            "pistols" + BasicEnemy::getLetterAppendage(panel) + ".plist"));
        EXPECT_EQ(e->hitParticle->getLocalZOrder(), -10);
    }
    EXPECT_EQ(game.logs().lines(), std::vector<std::string>{});
}

TEST_F(EnemyTest, AThiefIsBuiltFromTheThiefFileAndPaintballPutsTheHitParticleAbove) {
    startRound(1);
    round->rebuild(enemy(4), true);
    EXPECT_TRUE(enemy(4)->isThief);
    EXPECT_EQ(enemy(4)->weaponSuffix, "Paintball");
    EXPECT_EQ(enemy(4)->particleBone, "shot decal");
    EXPECT_EQ(enemy(4)->hitParticle->getLocalZOrder(), 2);
    EXPECT_NE(enemy(4)->skeleton->findBone("head"), nullptr);
    EXPECT_EQ(enemy(4)->skeleton->findBone("target"), nullptr);
    // The old figures are gone: two figures, one particle.
    EXPECT_EQ(enemy(4)->getChildrenCount(), 3);
}

// ---- Timelines -------------------------------------------------------------------------------------

// Watches enemies frame by frame and notes on which frame each change first shows.
class Watcher {
public:
    Watcher(const StandInRound* round, std::vector<const BasicEnemy*> enemies)
        : _round(round), _enemies(std::move(enemies)), _seen(_enemies.size()), _changes(_enemies.size()) {
        for (std::size_t i = 0; i < _enemies.size(); ++i) {
            _seen[i] = look(_enemies[i]);
        }
    }
    void observe(int frame) {
        for (std::size_t i = 0; i < _enemies.size(); ++i) {
            const Look now = look(_enemies[i]);
            const Look& before = _seen[i];
            auto note = [&](const std::string& what) {
                _changes[i].emplace(what, frame);
            };
            if (now.entry != before.entry || now.time < before.time) {
                note(now.animation);
            }
            if (now.phase != before.phase) {
                note("phase " + std::to_string(now.phase));
            }
            if (now.fired && !before.fired) {
                note("fired");
            }
            if (now.active != before.active) {
                note(now.active ? "out" : "back");
            }
            if (!before.place.fuzzyEquals(_enemies[i]->targetPosition, 0.01f) &&
                now.place.fuzzyEquals(_enemies[i]->targetPosition, 0.01f)) {
                note("arrived");
            }
            _seen[i] = now;
        }
    }
    // The frame of the change, or -1.
    int frameOf(std::size_t enemy, const std::string& what) const {
        const auto found = _changes[enemy].lower_bound(what);
        return found != _changes[enemy].end() && found->first == what ? found->second : -1;
    }
    std::size_t timesSeen(std::size_t enemy, const std::string& what) const {
        return _changes[enemy].count(what);
    }
    // Every change seen, for a failure's message.
    std::string describe(std::size_t enemy) const {
        std::string text;
        for (const auto& [what, frame] : _changes[enemy]) {
            text += what + "@" + std::to_string(frame) + " ";
        }
        return text;
    }

private:
    struct Look {
        const skTrackEntry* entry;
        std::string animation;
        float time;
        int phase;
        bool active;
        bool fired;
        Vec2 place;
    };
    Look look(const BasicEnemy* e) const {
        const skTrackEntry* entry = e->skeleton->getCurrent(0);
        return {entry,
                entry != nullptr ? entry->animation->name : "",
                entry != nullptr ? entry->time : 0.0f,
                e->phase,
                e->active,
                std::find(_round->fired.begin(), _round->fired.end(), e) != _round->fired.end(),
                e->skeleton->getPosition()};
    }

    const StandInRound* _round;
    std::vector<const BasicEnemy*> _enemies;
    std::vector<Look> _seen;
    std::vector<std::multimap<std::string, int>> _changes; // by enemy: change -> frame
};

struct TimelineRow {
    const char* change;
    float at;   // seconds after being sent out, as the round's rules give it
    int timers; // timers and actions chained before it: each starts counting a frame late
};

// Each change comes once, on time.
void expectTimeline(const Watcher& watcher, std::size_t enemy, const std::vector<TimelineRow>& rows) {
    SCOPED_TRACE(watcher.describe(enemy));
    for (const TimelineRow& row : rows) {
        SCOPED_TRACE(row.change);
        const int frame = watcher.frameOf(enemy, row.change);
        ASSERT_GE(frame, 0);
        EXPECT_EQ(watcher.timesSeen(enemy, row.change), 1u);
        expectOnTime(frame, row.at, row.timers);
    }
}

TEST_F(EnemyTest, AGunmanStepsOutAimsAndFiresOnTime) {
    startRound(0);
    sendOut({1});
    EXPECT_TRUE(enemy(1)->active);
    EXPECT_TRUE(enemy(1)->skeleton->isVisible());
    Watcher watcher(round, {enemy(1)});
    for (int frame = 1; frame <= 150; ++frame) {
        game.step();
        watcher.observe(frame);
    }
    expectTimeline(watcher, 0,
                   {{"entry", 0.0f, 1},
                    {"arrived", 0.2f, 1},
                    {"aim", 0.7f, 2},
                    {"phase 1", 0.7f, 2},
                    {"fire", 1.7f, 2},
                    {"phase 2", 1.7f, 2},
                    {"fired", 1.7f, 2}});
    // The celebration follows 0.5 s after "fire" starts, on the track.
    const int fire = watcher.frameOf(0, "fire");
    int celebration = -1;
    for (int k = 1; k <= 4; ++k) {
        celebration = std::max(celebration, watcher.frameOf(0, "celebration" + std::to_string(k)));
    }
    EXPECT_NEAR(static_cast<float>(celebration - fire) * kFrameStep, 0.5f, kFrameStep + kSlack);
    EXPECT_EQ(round->fired, std::vector<BasicEnemy*>{enemy(1)});
    EXPECT_TRUE(enemy(1)->active);
}

TEST_F(EnemyTest, AThiefIdlesStepsBackAndIsResetWithoutFiring) {
    startRound(0);
    round->rebuild(enemy(2), true);
    sendOut({2});
    Watcher watcher(round, {enemy(2)});
    for (int frame = 1; frame <= 120; ++frame) {
        game.step();
        watcher.observe(frame);
    }
    const float idle = 7.0f / 6.0f;
    expectTimeline(watcher, 0,
                   {{"entry", 0.0f, 1},
                    {"arrived", 0.2f, 1},
                    {"idle", 0.2f, 1},
                    {"exit", 0.2f + idle, 2},
                    {"back", 0.4f + idle, 3}});
    EXPECT_FALSE(enemy(2)->skeleton->isVisible());
    EXPECT_EQ(enemy(2)->skeleton->getPosition(), enemy(2)->startPosition);
    EXPECT_TRUE(round->fired.empty());
}

// With a move time below 0.2 s "entry" starts at the timer's first pass, well before arrival.
TEST_F(EnemyTest, AShortMoveStartsEntryAtOnce) {
    startRound(0);
    sendOut({0}, 0.1f);
    Watcher watcher(round, {enemy(0)});
    for (int frame = 1; frame <= 20; ++frame) {
        game.step();
        watcher.observe(frame);
    }
    EXPECT_EQ(watcher.frameOf(0, "entry"), 2);
    EXPECT_LT(watcher.frameOf(0, "entry"), watcher.frameOf(0, "arrived"));
}

// Pausing one of two enemies sent out together shifts every later change of it by exactly the
// frames it was paused, and freezes its figure's place and animation meanwhile.
TEST_F(EnemyTest, PauseFreezesTimeExactly) {
    startRound(0);
    sendOut({0, 3});
    Watcher watcher(round, {enemy(0), enemy(3)});
    constexpr int kPauseAt = 6;
    constexpr int kPausedFrames = 30;
    for (int frame = 1; frame <= kPauseAt; ++frame) {
        game.step();
        watcher.observe(frame);
    }
    enemy(3)->pause();
    const Vec2 place = enemy(3)->skeleton->getPosition();
    const float time = enemy(3)->skeleton->getCurrent(0)->time;
    const float counted = enemy(3)->frameCount;
    for (int frame = kPauseAt + 1; frame <= kPauseAt + kPausedFrames; ++frame) {
        game.step();
        watcher.observe(frame);
    }
    EXPECT_EQ(enemy(3)->skeleton->getPosition(), place);
    EXPECT_FLOAT_EQ(enemy(3)->skeleton->getCurrent(0)->time, time);
    EXPECT_FLOAT_EQ(enemy(3)->frameCount, counted);
    enemy(3)->resume();
    for (int frame = kPauseAt + kPausedFrames + 1; frame <= 160; ++frame) {
        game.step();
        watcher.observe(frame);
    }
    for (const char* change : {"arrived", "aim", "phase 1", "fire", "fired"}) {
        SCOPED_TRACE(change);
        ASSERT_GT(watcher.frameOf(0, change), kPauseAt);
        EXPECT_EQ(watcher.frameOf(1, change), watcher.frameOf(0, change) + kPausedFrames);
    }
}

// The timeline leaves each animation the time it needs: "aim" is over before the shot 1 s after it,
// "fire" before the celebration 0.5 s on, the thief's taunt before he steps back, and his death
// before its figure has faded.
TEST_F(EnemyTest, AnimationsFitTheirPlaceInTheTimeline) {
    startRound(0);
    struct Row {
        bool thief;
        const char* animation;
        float longest;
    };
    const Row rows[] = {
        {false, "aim", kAimLead},
        {false, "fire", kCelebrationDelay},
        {true, "idle", kThiefIdleSeconds},
        {true, "shotCoin", kThiefDeath.fadeDelay + kDeathFadeSeconds},
        {true, "shotItemFlipped", kThiefDeath.fadeDelay + kDeathFadeSeconds},
        {true, "shotItemRare", kThiefDeath.fadeDelay + kDeathFadeSeconds},
    };
    for (int panel = 0; panel < 3; ++panel) {
        for (int weapon = 0; weapon < 5; ++weapon) {
            for (const Row& row : rows) {
                const std::string file = enemySkeletonFile(panel, row.thief, weapon);
                const skSkeletonData* data = game.app().getSkeletonData(file);
                ASSERT_NE(data, nullptr) << file;
                // Deaths carry the weapon's suffix; a Lazorz death plays 1.75 times as fast over its
                // longer showing.
                const bool death = std::string_view(row.animation).starts_with("shot");
                const bool lazorzDeath = death && weapon == 3;
                const std::string name = row.animation + (death ? weaponSuffix(weapon) : "");
                const skAnimation* animation = skSkeletonData_findAnimation(data, name.c_str());
                ASSERT_NE(animation, nullptr) << file << " " << name;
                const float longest =
                    lazorzDeath ? (kThiefDeath.resetDeath - kLazorzDeathDelay) * kLazorzDeathTimeScale
                                : row.longest;
                EXPECT_LE(animation->duration, longest + kSlack) << file << " " << name;
            }
        }
    }
}

// ---- Timing windows on their frame edges ------------------------------------------------------------

// Three gunmen sent out together are shot one frame before, on and one frame after the frame their
// aim starts: the first dies stepping out, the others aiming.
TEST_F(EnemyTest, TheAimWindowOpensOnItsFrame) {
    startRound(0);
    sendOut({5});
    const int aimFrame = framesUntil([this] { return enemy(5)->phase == 1; });
    ASSERT_GT(aimFrame, 1);
    sendOut({0, 1, 2});
    frames(aimFrame - 1);
    for (int panel = 0; panel < 3; ++panel) {
        EXPECT_EQ(enemy(panel)->phase, panel == 0 ? 0 : 1);
        ASSERT_TRUE(enemy(panel)->hasBeenHit());
        const std::string death = playing(enemy(panel)->deathSkeleton);
        EXPECT_TRUE(death.starts_with(panel == 0 ? "shotEntry" : "shotAim")) << panel << " " << death;
        game.step();
    }
}

// Shot on the frame before its shot goes off, a gunman never fires; shot on that frame, the round has
// already been told.
TEST_F(EnemyTest, TheFireWindowClosesOnItsFrame) {
    startRound(0);
    sendOut({5});
    const int fireFrame = framesUntil([this] { return fired(enemy(5)); });
    ASSERT_GT(fireFrame, 1);
    sendOut({0, 1});
    frames(fireFrame - 1);
    EXPECT_TRUE(enemy(0)->hasBeenHit());
    EXPECT_FALSE(fired(enemy(1)));
    game.step();
    EXPECT_TRUE(fired(enemy(1)));
    game.advance(2.0f);
    EXPECT_FALSE(fired(enemy(0)));
}

// A thief can be shot until the frame he is back; a dead thief cannot be shot again until he is reset
// 1.25 s later, and then he is not out.
TEST_F(EnemyTest, AThiefsWindowsCloseOnTheirFrames) {
    startRound(0);
    for (int panel : {3, 4, 5}) {
        round->rebuild(enemy(panel), true);
    }
    sendOut({4});
    const int backFrame = framesUntil([this] { return !enemy(4)->active; });
    ASSERT_GT(backFrame, 1);
    sendOut({3, 5});
    frames(backFrame - 1);
    ASSERT_TRUE(enemy(3)->hasBeenHit());
    game.step();
    EXPECT_FALSE(enemy(5)->hasBeenHit());
    EXPECT_FALSE(enemy(3)->hasBeenHit());
    EXPECT_TRUE(enemy(3)->active);
    const int resetFrame = framesUntil([this] { return !enemy(3)->active; });
    expectOnTime(resetFrame + 1, kThiefResetDelay);
    EXPECT_FALSE(enemy(3)->hasBeenHit());
}

TEST_F(EnemyTest, AnEnemyNotOutIsNeverHit) {
    startRound(0);
    EXPECT_FALSE(enemy(0)->hasBeenHit());
    sendOut({0});
    EXPECT_TRUE(enemy(0)->hasBeenHit());
    EXPECT_FALSE(enemy(0)->hasBeenHit());
}

// The reaction time is the frames out times the frame's length.
TEST_F(EnemyTest, TheReactionTimeCountsTheFramesOut) {
    startRound(0);
    sendOut({2});
    frames(30);
    ASSERT_TRUE(enemy(2)->hasBeenHit());
    EXPECT_NEAR(enemy(2)->reactionTime, 30 * kFrameStep, kFrameStep + kSlack);
}

// ---- Firing ------------------------------------------------------------------------------------------

// The fourth celebration plays once on the top and side rows and loops on the bottom row; the
// others always loop.
TEST_F(EnemyTest, CelebrationsLoopExceptTheFourthAboveTheBottomRow) {
    startRound(0);
    std::map<int, std::set<int>> seen; // panel -> celebrations seen
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        for (int panel = 0; panel < kPanelCount; ++panel) {
            BasicEnemy* e = enemy(panel);
            game.seed(seed + static_cast<std::uint32_t>(panel));
            e->sendOut();
            e->shotReady();
            const skTrackEntry* fire = e->skeleton->getCurrent(0);
            ASSERT_NE(fire, nullptr);
            EXPECT_STREQ(fire->animation->name, "fire");
            ASSERT_NE(fire->next, nullptr);
            const std::string name = fire->next->animation->name;
            const int k = name.back() - '0';
            seen[panel].insert(k);
            const bool bottom = panel == 2 || panel == 5;
            EXPECT_EQ(fire->next->loop != 0, k != 4 || bottom) << name << " on panel " << panel;
            EXPECT_EQ(e->phase, 2);
            e->unscheduleAllCallbacks();
            e->reset();
        }
    }
    for (int panel = 0; panel < kPanelCount; ++panel) {
        EXPECT_EQ(seen[panel].size(), 4u) << panel;
    }
}

// Once the round is over a shot that goes off changes nothing.
TEST_F(EnemyTest, AShotAfterTheRoundIsOverDoesNothing) {
    startRound(0);
    sendOut({0});
    round->gameOver = true;
    enemy(0)->shotReady();
    EXPECT_TRUE(round->fired.empty());
    EXPECT_EQ(enemy(0)->phase, 0);
}

// The intro's enemy steps out and stays until shot, with a reaction time of 0.
TEST_F(EnemyTest, TheIntroEnemyNeverAimsOrFires) {
    startRound(0);
    enemy(1)->spawnInTute();
    game.advance(0.4f);
    EXPECT_EQ(playing(enemy(1)->skeleton), "entry");
    game.advance(5.0f);
    EXPECT_TRUE(round->fired.empty());
    EXPECT_EQ(enemy(1)->phase, 0);
    EXPECT_TRUE(enemy(1)->skeleton->getPosition().fuzzyEquals(enemy(1)->targetPosition, 0.01f));
    ASSERT_TRUE(enemy(1)->hasBeenHit());
    EXPECT_FLOAT_EQ(enemy(1)->reactionTime, 0.0f);
}

// The Lazorz gunman's shot flies to the figure's glasses in 0.1 s, then the figure dies with a burst.
TEST_F(EnemyTest, TheLazorzShotKillsTheFigureWithItsBeam) {
    startRound(3);
    sendOut({4});
    ASSERT_GT(framesUntil([this] { return fired(enemy(4)); }), 0);
    auto beams = [this] {
        int count = 0;
        for (Node* child : round->getChildren()) {
            count += dynamic_cast<Sprite*>(child) != nullptr && child->getLocalZOrder() == kBeamZ ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(beams(), 1);
    const int struck = framesUntil([this] { return playing(round->player->figure) == "shotELazorz"; });
    expectOnTime(struck, kEnemyBeamSeconds);
    EXPECT_EQ(beams(), 0);
    bool burst = false;
    for (Node* child : round->getChildren()) {
        const auto* particle = dynamic_cast<ParticleSystemQuad*>(child);
        burst = burst || (particle != nullptr && particle->getPlistFile().ends_with("lazorzWirebody.plist"));
    }
    EXPECT_TRUE(burst);
}

// ---- Deaths by weapon ----------------------------------------------------------------------------------

struct DeathCase {
    const char* name;
    int weapon;
    bool thief;
    std::map<std::string, int> sounds; // effect prefix -> plays within the death
    int uziParticles;
    bool hitParticle; // restarted at the kill
    float showsFor;   // the death figure is fully shown until this long after the kill
    float gone;       // and cleared by then
};

class EnemyDeathTest : public EnemyTest, public testing::WithParamInterface<DeathCase> {};

TEST_P(EnemyDeathTest, TheDeathPlaysItsFigureEffectsAndSounds) {
    const DeathCase& c = GetParam();
    startRound(c.weapon);
    if (c.thief) {
        round->rebuild(enemy(0), true);
        round->itemsWon = 1;
    }
    sendOut({0});
    frames(20);
    ASSERT_TRUE(enemy(0)->hasBeenHit());
    skel::SkeletonAnimation* death = enemy(0)->deathSkeleton;
    EXPECT_EQ(enemy(0)->hitParticle->isActive(), c.hitParticle);
    frames(6);
    const std::string name = playing(death);
    EXPECT_TRUE(name.starts_with(c.thief ? "shotCoin" : "shotEntry")) << name;
    if (c.thief) {
        EXPECT_TRUE(name.ends_with(weaponSuffix(c.weapon))) << name;
    }
    EXPECT_EQ(death->getOpacity(), 255);
    int most = 0;
    const int frameCount = static_cast<int>((c.gone + 0.1f) / kFrameStep);
    for (int frame = 7; frame <= frameCount; ++frame) {
        game.step();
        most = std::max(most, static_cast<int>(enemy(0)->extraParticles.size()));
        const float at = static_cast<float>(frame) * kFrameStep;
        if (at < c.showsFor - kSlack) {
            EXPECT_EQ(death->getOpacity(), 255) << at;
        }
    }
    EXPECT_EQ(death->getOpacity(), 0);
    EXPECT_EQ(death->getCurrent(0), nullptr);
    EXPECT_EQ(most, c.uziParticles);
    EXPECT_TRUE(enemy(0)->extraParticles.empty());
    for (const auto& [prefix, count] : c.sounds) {
        EXPECT_EQ(plays(prefix), count) << prefix;
    }
    EXPECT_EQ(plays("enemyHit"), [&c] {
        int total = 0;
        for (const auto& [prefix, count] : c.sounds) {
            total += count;
        }
        return total;
    }());
    EXPECT_EQ(game.logs().count("no bone"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Weapons, EnemyDeathTest,
    testing::Values(
        DeathCase{"pistols", 0, false, {{"enemyHitPistol", 1}}, 0, true, 0.2f, 0.31f},
        DeathCase{
            "paintball", 1, false, {{"enemyHitPistol", 1}, {"enemyHitPaintball", 1}}, 0, true, 0.2f, 0.31f},
        DeathCase{"shotgun", 2, false, {{"enemyHitPistol", 1}}, 0, true, 0.2f, 0.31f},
        DeathCase{"lazorz", 3, false, {{"enemyHitLazorz", 1}}, 0, false, 0.31f, 0.31f},
        DeathCase{"uzi", 4, false, {}, 5, false, 0.2f, 0.31f},
        DeathCase{"uziThief", 4, true, {}, 5, false, 1.0f, 1.2f},
        DeathCase{"pistolsThief", 0, true, {{"enemyHitPistol", 1}}, 0, true, 1.0f, 1.2f}),
    [](const testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

// A gunman sent out again and killed before his last death has ended takes that death's Uzi
// particles with it: never more than five, each on its own bone.
TEST_F(EnemyTest, AQuickSecondUziKillEndsTheFirstDeathsParticles) {
    startRound(4);
    sendOut({1});
    frames(10);
    ASSERT_TRUE(enemy(1)->hasBeenHit());
    frames(9);
    EXPECT_GE(enemy(1)->extraParticles.size(), 2u);
    sendOut({1});
    frames(3);
    ASSERT_TRUE(enemy(1)->hasBeenHit());
    std::size_t most = 0;
    for (int frame = 0; frame < 30; ++frame) {
        game.step();
        most = std::max(most, enemy(1)->extraParticles.size());
    }
    EXPECT_EQ(most, 5u);
    EXPECT_EQ(game.logs().count("no bone"), 0);
}

// A Lazorz gunman stays out, frozen and with no hit left, until its death starts 0.05 s after the
// kill at 1.75 times speed; a second shot in that time misses instead of killing it again.
TEST_F(EnemyTest, ALazorzGunmanAboutToDieCannotBeKilledTwice) {
    startRound(3);
    sendOut({1});
    frames(30);
    ASSERT_TRUE(enemy(1)->hasBeenHit());
    const float reaction = enemy(1)->reactionTime;
    EXPECT_TRUE(enemy(1)->dying);
    EXPECT_TRUE(enemy(1)->active);
    game.step();
    EXPECT_FALSE(enemy(1)->hasBeenHit());
    EXPECT_FLOAT_EQ(enemy(1)->reactionTime, reaction);
    const int started = framesUntil([this] { return !enemy(1)->active; });
    expectOnTime(started + 1, kLazorzDeathDelay);
    EXPECT_FALSE(enemy(1)->dying);
    EXPECT_FALSE(enemy(1)->skeleton->isVisible());
    EXPECT_TRUE(playing(enemy(1)->deathSkeleton).starts_with("shotEntry"));
    EXPECT_FLOAT_EQ(enemy(1)->deathSkeleton->getTimeScale(), kLazorzDeathTimeScale);
    EXPECT_FALSE(enemy(1)->hasBeenHit());
}

// The splatter of a Paintball kill lands between the hit and the enemy's own screen edge, in the
// paint's colour, stays 15 s, fades for 10 s and goes.
TEST_F(EnemyTest, PaintSplattersLandTowardTheEdgeAndGoAfter25Seconds) {
    startRound(1);
    std::vector<Sprite*> splatters;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const int panel = static_cast<int>(seed % 6);
        game.seed(seed);
        sendOut({panel});
        frames(12);
        ASSERT_TRUE(enemy(panel)->hasBeenHit());
        Sprite* splatter = nullptr;
        for (Node* child : enemy(panel)->getChildren()) {
            if (child->getLocalZOrder() == kSplatterZ &&
                std::find(splatters.begin(), splatters.end(), child) == splatters.end()) {
                splatter = dynamic_cast<Sprite*>(child);
            }
        }
        ASSERT_NE(splatter, nullptr);
        splatters.push_back(splatter);
        const Vec2 hit = enemy(panel)->hitParticle->getPosition();
        const float edge = panel >= 3 ? round->visibleSize.width : 0.0f;
        const float x = splatter->getPositionX();
        EXPECT_GE(x, std::min(hit.x, edge) - kSlack) << seed;
        EXPECT_LE(x, std::max(hit.x, edge) + kSlack) << seed;
        const float height = splatter->getBoundingBox().size.height;
        EXPECT_NEAR(splatter->getPositionY(), hit.y, 2 * height + kSlack) << seed;
        const Color3B paint = splatter->getColor();
        EXPECT_NE(std::find(kPaintColours.begin(), kPaintColours.end(), paint), kPaintColours.end());
        const skSlot* decal = enemy(panel)->deathSkeleton->findSlot("shot decal");
        ASSERT_NE(decal, nullptr);
        EXPECT_FLOAT_EQ(decal->r, paint.r / 255.0f);
        EXPECT_FLOAT_EQ(decal->b, paint.b / 255.0f);
        game.advance(0.5f);
    }
    Sprite* first = splatters.front();
    first->retain();
    game.advance(25.0f - 12 * (12 * kFrameStep + 0.5f) - 0.5f);
    EXPECT_NE(first->getParent(), nullptr);
    game.advance(1.0f);
    EXPECT_EQ(first->getParent(), nullptr);
    first->release();
}

// ---- Thief drops -----------------------------------------------------------------------------------

struct DropCase {
    const char* name;
    int least; // the drop roll's range
    int most;
    int itemsWon;
    int drop;
    const char* sound;
    const char* text;
    int icons;
};

class ThiefDropTest : public EnemyTest, public testing::WithParamInterface<DropCase> {};

TEST_P(ThiefDropTest, TheDropShowsItsSoundAndText0Point7SecondsAfterTheKill) {
    const DropCase& c = GetParam();
    startRound(0);
    ASSERT_FALSE(game.app().rareThiefItems.empty());
    ASSERT_FALSE(game.app().thiefItems.empty());
    round->coinMultiplier = 2;
    round->itemsWon = c.itemsWon;
    round->rebuild(enemy(3), true);
    sendOut({3});
    frames(10);
    seedForDraw(kDropRollRange, c.least, c.most);
    ASSERT_TRUE(enemy(3)->hasBeenHit());
    EXPECT_EQ(enemy(3)->thiefReward, c.drop);
    EXPECT_TRUE(playing(enemy(3)->deathSkeleton)
                    .starts_with(c.drop == 0   ? "shotCoinFlipped"
                                 : c.drop == 1 ? "shotItemFlipped"
                                               : "shotItemRareFlipped"));
    const int shown =
        framesUntil([this, &c] { return game.audio().effectPlays(std::string(c.sound) + ".caf") > 0; });
    expectOnTime(shown, kDropShowDelay);
    EXPECT_EQ(floatingTexts(), std::vector<std::string>{c.text});
    EXPECT_EQ(round->thiefItemIcons.size(), static_cast<std::size_t>(c.icons));
}

INSTANTIATE_TEST_SUITE_P(
    Drops, ThiefDropTest,
    testing::Values(DropCase{"rare", 1, 5, 0, 2, "thiefItem", "Got an item!", 1},
                    DropCase{"item", 6, 15, 0, 1, "thiefItem", "Got an item!", 1},
                    DropCase{"coins", 16, 1000, 0, 0, "thiefCoins", "Got 10 coins!", 0},
                    DropCase{"coinsOnceAnItemWasWon", 1, 1, 1, 0, "thiefCoins", "Got 10 coins!", 0}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// ---- What a player sees --------------------------------------------------------------------------

struct DrawCase {
    const char* name;
    int panel;
    bool thief;
};

class EnemyDrawTest : public EnemyTest, public testing::WithParamInterface<DrawCase> {};

// Hidden outside its edge until sent out, then drawn where it stands.
TEST_P(EnemyDrawTest, TheFigureIsDrawnWhereItStands) {
    const DrawCase& c = GetParam();
    startRound(0);
    if (c.thief) {
        round->rebuild(enemy(c.panel), true);
    }
    BasicEnemy* e = enemy(c.panel);
    e->skeleton->setPosition(e->targetPosition);
    e->skeleton->update(0.0f);
    const Rect box = e->skeleton->getBoundingBox();
    e->skeleton->setPosition(e->startPosition);
    const Size size = round->visibleSize;
    auto drawnPixels = [&] {
        int drawn = 0;
        for (int i = 1; i < 12; ++i) {
            for (int j = 1; j < 12; ++j) {
                const Vec2 point(box.getMinX() + box.size.width * static_cast<float>(i) / 12,
                                 box.getMinY() + box.size.height * static_cast<float>(j) / 12);
                if (point.x > 0 && point.x < size.width && point.y > 0 && point.y < size.height) {
                    drawn += game.pixel(point) != StandInRound::kBackground ? 1 : 0;
                }
            }
        }
        return drawn;
    };
    game.step();
    EXPECT_EQ(drawnPixels(), 0);
    sendOut({c.panel});
    game.advance(0.5f);
    EXPECT_GT(drawnPixels(), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EnemyDrawTest,
    testing::Values(DrawCase{"gunmanTopLeft", 0, false}, DrawCase{"gunmanMiddleRight", 4, false},
                    DrawCase{"thiefBottomLeft", 2, true}, DrawCase{"thiefTopRight", 3, true}),
    [](const testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// ---- Missing assets ------------------------------------------------------------------------------

// A skeleton file that is missing leaves its enemies out of play, said in the log; a missing particle
// file leaves a death without its particle. Nothing else changes.
TEST(EnemyWithMissingAssets, StaysOutOfPlayOrDiesWithoutItsParticle) {
    const AssetTreeWithout assets{GameHarness::generatedAssetRoot(),
                                  {"json/topEnemyPistols.json", "particles/pistolsB.plist"}};
    GameHarness game{kFrameHd, assets.root()};
    StandInRound* round = startStandInRound(game, 0);
    BasicEnemy* missing = round->enemies[3];
    EXPECT_EQ(missing->skeleton, nullptr);
    missing->sendOut();
    EXPECT_EQ(game.logs().count("no figure to send out"), 1);
    EXPECT_FALSE(missing->active);
    EXPECT_FALSE(missing->hasBeenHit());

    BasicEnemy* bare = round->enemies[1];
    EXPECT_EQ(bare->hitParticle, nullptr);
    bare->sendOut();
    game.advance(0.2f);
    ASSERT_TRUE(bare->hasBeenHit());
    game.advance(0.5f);
    EXPECT_EQ(game.audio().count(AudioLog::Kind::PlayEffect), 1);
    EXPECT_EQ(bare->deathSkeleton->getOpacity(), 0);
}

// ---- Leaving the scene ----------------------------------------------------------------------------

// When the round's scene goes mid-death and mid-pose, nothing of the enemies or the figure is left
// running.
TEST_F(EnemyTest, NothingRunsOnAfterTheSceneGoes) {
    startRound(4);
    sendOut({0, 1});
    frames(10);
    ASSERT_TRUE(enemy(0)->hasBeenHit());
    round->player->playAnimation(4);
    round->player->schedule(schedule_selector(PlayerCharacter::uziDeathUpdate), kUziParticleInterval);
    BasicEnemy* out = enemy(1);
    BasicEnemy* dying = enemy(0);
    PlayerCharacter* player = round->player;
    std::vector<Node*> kept{out, dying, out->skeleton, dying->deathSkeleton, player, player->afterImages[2]};
    for (Node* node : kept) {
        node->retain();
    }
    game.runScene(Scene::create());
    game.advance(1.0f);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    ActionManager* actions = Director::getInstance()->getActionManager();
    for (auto selector :
         {schedule_selector(BasicEnemy::finishedMove), schedule_selector(BasicEnemy::resetDeath),
          schedule_selector(BasicEnemy::uziDeathUpdate),
          schedule_selector(BasicEnemy::multiParticleUpdate)}) {
        EXPECT_FALSE(scheduler->isScheduled(selector, out));
        EXPECT_FALSE(scheduler->isScheduled(selector, dying));
    }
    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(PlayerCharacter::uziDeathUpdate), player));
    for (Node* node : kept) {
        EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(node), 0);
        node->release();
    }
}

} // namespace
} // namespace kovra::test
