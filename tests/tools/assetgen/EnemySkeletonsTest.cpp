// The enemy skeletons read back through the engine with their atlas: every file loads with the names
// the game asks for, its animations fit the round's timeline, the figure stands where the game
// places it, aims at the player, falls away from the centre, shows the paint and the loot as the
// panels need them, draws, and comes out the same on every run.
#include "tools/assetgen/EnemySkeletons.h"

#include "tools/assetgen/AssetManifest.h"

#include "engine/skeleton/Animation.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Slot.h"
#include "engine/skeleton/SlotData.h"
#include "engine/skeleton/Timeline.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/tools/assetgen/SkeletonFilesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kovra::assetgen {
namespace {

using skel::SkeletonAnimation;

std::vector<SkeletonFile> enemyFiles() {
    std::vector<SkeletonFile> files;
    for (const SkeletonFile& file : skeletonFiles()) {
        if (file.kind == SkeletonKind::Gunman || file.kind == SkeletonKind::Thief) {
            files.push_back(file);
        }
    }
    return files;
}

std::vector<SkeletonFile> filesOf(SkeletonKind kind) {
    std::vector<SkeletonFile> files = enemyFiles();
    std::erase_if(files, [kind](const SkeletonFile& file) { return file.kind != kind; });
    return files;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Every attachment the animation shows is in the skin of its slot (a missing one would hide the
// slot without a word).
void expectAttachmentsExist(const SkeletonAnimation* node, const skAnimation* animation) {
    const skSkeletonData* data = node->getSkeleton()->data;
    for (int i = 0; i < animation->timelinesCount; ++i) {
        if (animation->timelines[i]->type != SK_TIMELINE_ATTACHMENT) {
            continue;
        }
        const auto* timeline = reinterpret_cast<const skAttachmentTimeline*>(animation->timelines[i]);
        const std::string slot = data->slots[timeline->slotIndex]->name;
        for (int frame = 0; frame < timeline->framesCount; ++frame) {
            const char* shown = timeline->attachmentNames[frame];
            if (shown != nullptr) {
                EXPECT_NE(node->getAttachment(slot, shown), nullptr)
                    << animation->name << ": " << slot << "/" << shown;
            }
        }
    }
}

// What each screen row asks of its figure as it enters: where the box's top edge is from the origin,
// in box heights (the top row hangs below the origin, the side row centres on it, the bottom row
// stands on it); and how far above the chest the muzzle ends "aim" (the player stands in the middle
// of the screen: below the top row, level with the side row, above the bottom row).
struct RowLayout {
    std::string_view prefix;
    float top;
    float lowestAim;
    float highestAim;
};
constexpr RowLayout kRowLayouts[] = {
    {"top", 0.0f, -200.0f, -20.0f}, {"side", 0.5f, -40.0f, 40.0f}, {"bottom", 1.0f, 20.0f, 200.0f}};

const RowLayout* layoutOf(const SkeletonFile& file) {
    for (const RowLayout& layout : kRowLayouts) {
        if (startsWith(file.file, layout.prefix)) {
            return &layout;
        }
    }
    return nullptr;
}

// The pose of the animation at the time, played from the set-up pose as the game plays it.
void poseAt(SkeletonAnimation* node, const skAnimation* animation, float time) {
    node->setToSetupPose();
    node->setAnimation(0, animation->name, false);
    node->update(time);
}

struct Spot {
    float x;
    float y;
};

Spot spotOf(const SkeletonAnimation* node, const char* bone) {
    const skBone* found = node->findBone(bone);
    return found != nullptr ? Spot{found->worldX, found->worldY} : Spot{NAN, NAN};
}

// Every bone's place: what a pose shows of the body.
std::vector<Spot> bonePlaces(const SkeletonAnimation* node) {
    std::vector<Spot> places;
    const skSkeleton* skeleton = node->getSkeleton();
    for (int i = 0; i < skeleton->bonesCount; ++i) {
        places.push_back({skeleton->bones[i]->worldX, skeleton->bones[i]->worldY});
    }
    return places;
}

void expectSamePlaces(const std::vector<Spot>& actual, const std::vector<Spot>& expected,
                      const SkeletonAnimation* node) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const char* name = node->getSkeleton()->bones[i]->data->name;
        EXPECT_NEAR(actual[i].x, expected[i].x, 0.5f) << name;
        EXPECT_NEAR(actual[i].y, expected[i].y, 0.5f) << name;
    }
}

// The enemies are generated once, with their atlas, into an asset root of the suite's own.
class EnemySkeletonsTest : public SkeletonFilesFixture<writeEnemySkeletons> {
protected:
    static SkeletonAnimation* load(const SkeletonFile& file) {
        return SkeletonAnimation::createWithFile(std::string(file.file), "s1.atlas");
    }

    // The figure as the game shows it when it appears: "entry" set and updated by 0.
    static SkeletonAnimation* entering(const SkeletonFile& file) {
        SkeletonAnimation* node = load(file);
        if (node != nullptr) {
            node->setAnimation(0, "entry", false);
            node->update(0.0f);
        }
        return node;
    }

    static const skAnimation* animation(const SkeletonAnimation* node, const std::string& name) {
        return skSkeletonData_findAnimation(node->getSkeleton()->data, name.c_str());
    }

    // Calls check(node, box, layout) for every file, with the node as it enters and its box.
    template <typename Check>
    static void forEachEntering(const std::vector<SkeletonFile>& files, Check check) {
        for (const SkeletonFile& file : files) {
            SCOPED_TRACE(file.file);
            const RowLayout* layout = layoutOf(file);
            ASSERT_NE(layout, nullptr);
            SkeletonAnimation* node = entering(file);
            ASSERT_NE(node, nullptr);
            const Rect box = node->getBoundingBox();
            ASSERT_GT(box.size.height, 0.0f);
            check(node, box, *layout);
        }
    }

    // Calls check(file, node, animation) for every animation of the files whose name starts with the
    // prefix, each file loaded once.
    template <typename Check>
    static void forEachAnimation(const std::vector<SkeletonFile>& files, std::string_view prefix,
                                 Check check) {
        for (const SkeletonFile& file : files) {
            SCOPED_TRACE(file.file);
            SkeletonAnimation* node = load(file);
            ASSERT_NE(node, nullptr);
            int checked = 0;
            for (const std::string& name : requiredAnimations(file)) {
                const skAnimation* named = startsWith(name, prefix) ? animation(node, name) : nullptr;
                if (named != nullptr) {
                    SCOPED_TRACE(name);
                    check(file, node, named);
                    ++checked;
                }
            }
            EXPECT_GT(checked, 0) << prefix;
        }
    }
};

// ---- Names ---------------------------------------------------------------------------------------

TEST_F(EnemySkeletonsTest, EveryEnemyFileLoadsWithTheSharedAtlasAndTheNamesTheGameUses) {
    ASSERT_EQ(enemyFiles().size(), 30u);
    test::LogCapture log;
    for (const SkeletonFile& file : enemyFiles()) {
        SCOPED_TRACE(file.file);
        SkeletonAnimation* node = load(file);
        ASSERT_NE(node, nullptr);
        const skSkeletonData* data = node->getSkeleton()->data;
        for (const std::string& name : requiredAnimations(file)) {
            const skAnimation* found = animation(node, name);
            ASSERT_NE(found, nullptr) << name;
            EXPECT_GT(found->duration, 0.0f) << name;
            expectAttachmentsExist(node, found);
        }
        EXPECT_EQ(data->animationsCount, static_cast<int>(requiredAnimations(file).size()));
        for (std::string_view bone : requiredBones(file)) {
            EXPECT_NE(node->findBone(std::string(bone)), nullptr) << bone;
        }
        for (std::string_view slot : requiredSlots(file)) {
            EXPECT_NE(node->findSlot(std::string(slot)), nullptr) << slot;
        }
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

// ---- Timeline ------------------------------------------------------------------------------------

TEST_F(EnemySkeletonsTest, AnimationLengthsFitTheRoundsTimeline) {
    struct Window {
        SkeletonKind kind;
        std::string prefix; // of the animation names it covers
        std::string weapon; // only in this weapon's files; empty for any
        float shortest;
        float longest;
    };
    // Entry gives way to aim 0.7 s later; aim reaches the player and holds; fire is over before the
    // celebration 0.5 s on; deaths read within their visible 0.3 s and the laser's 0.31 s × 1.75;
    // the thief's taunt lasts the 7/6 s before exit, and his loot flies for the visible second (the
    // laser's version, played 1.75 times as fast, for 2 s). The first window that fits counts.
    const std::vector<Window> windows{
        {SkeletonKind::Gunman, "entry", "", 0.3f, 0.5f},
        {SkeletonKind::Gunman, "aim", "", 0.3f, 0.6f},
        {SkeletonKind::Gunman, "fire", "", 0.1f, 0.5f},
        {SkeletonKind::Gunman, "celebration", "", 0.6f, 2.0f},
        {SkeletonKind::Gunman, "shot", "", 0.45f, 0.5f},
        {SkeletonKind::Thief, "entry", "", 0.1f, 0.4f},
        {SkeletonKind::Thief, "idle", "", 1.0f, 1.15f},
        {SkeletonKind::Thief, "exit", "", 0.2f, 0.5f},
        {SkeletonKind::Thief, "shot", "Lazorz", 1.9f, 2.1f},
        {SkeletonKind::Thief, "shot", "", 1.0f, 1.1f},
    };
    for (const SkeletonFile& file : enemyFiles()) {
        SCOPED_TRACE(file.file);
        SkeletonAnimation* node = load(file);
        ASSERT_NE(node, nullptr);
        for (const std::string& name : requiredAnimations(file)) {
            const auto window = std::find_if(windows.begin(), windows.end(), [&](const Window& w) {
                return w.kind == file.kind && startsWith(name, w.prefix) &&
                       (w.weapon.empty() || w.weapon == weaponOf(file));
            });
            ASSERT_NE(window, windows.end()) << name;
            const skAnimation* found = animation(node, name);
            ASSERT_NE(found, nullptr) << name;
            EXPECT_GE(found->duration, window->shortest) << name;
            EXPECT_LE(found->duration, window->longest) << name;
        }
    }
}

TEST_F(EnemySkeletonsTest, CelebrationsLoopWithoutAJumpAndTheFourthEndsAtRest) {
    forEachAnimation(filesOf(SkeletonKind::Gunman), "celebration",
                     [](const SkeletonFile&, SkeletonAnimation* node, const skAnimation* celebration) {
                         poseAt(node, celebration, 0.0f);
                         const std::vector<Spot> start = bonePlaces(node);
                         poseAt(node, celebration, celebration->duration);
                         expectSamePlaces(bonePlaces(node), start, node);
                         // The fourth is held at its end in the top and side rows: the gun lowered.
                         if (std::string_view(celebration->name) == "celebration4") {
                             EXPECT_LT(spotOf(node, "muzzleFlash").y, spotOf(node, "target").y);
                         }
                     });
}

TEST_F(EnemySkeletonsTest, ThiefTauntEndsWhereHisExitStarts) {
    for (const SkeletonFile& file : filesOf(SkeletonKind::Thief)) {
        SCOPED_TRACE(file.file);
        SkeletonAnimation* node = load(file);
        ASSERT_NE(node, nullptr);
        const skAnimation* idle = animation(node, "idle");
        ASSERT_NE(idle, nullptr);
        poseAt(node, idle, idle->duration);
        const std::vector<Spot> ready = bonePlaces(node);
        poseAt(node, animation(node, "exit"), 0.0f);
        expectSamePlaces(bonePlaces(node), ready, node);
    }
}

// ---- Placement -----------------------------------------------------------------------------------

TEST_F(EnemySkeletonsTest, SetUpPoseIsTheFirstFrameOfEntry) {
    for (const SkeletonFile& file : enemyFiles()) {
        SCOPED_TRACE(file.file);
        SkeletonAnimation* atSetUp = load(file);
        ASSERT_NE(atSetUp, nullptr);
        atSetUp->update(0.0f);
        SkeletonAnimation* node = entering(file);
        ASSERT_NE(node, nullptr);
        expectSamePlaces(bonePlaces(node), bonePlaces(atSetUp), node);
        const Rect box = node->getBoundingBox();
        const Rect setUpBox = atSetUp->getBoundingBox();
        EXPECT_NEAR(box.origin.x, setUpBox.origin.x, 0.5f);
        EXPECT_NEAR(box.size.height, setUpBox.size.height, 0.5f);
    }
}

TEST_F(EnemySkeletonsTest, OriginSitsOnTheLeftEdgeOfTheFigureAtItsRowsHeight) {
    forEachEntering(enemyFiles(), [](SkeletonAnimation*, const Rect& box, const RowLayout& layout) {
        EXPECT_LE(box.size.width, box.size.height);
        EXPECT_NEAR(box.getMaxY(), layout.top * box.size.height, 0.01f * box.size.height);
        EXPECT_GE(box.getMinX(), -0.1f * box.size.width);
        EXPECT_LE(box.getMinX(), 0.0f);
        EXPECT_LE(box.getMaxX(), 1.0f * box.size.width);
    });
}

// ---- Aim, deaths ------------------------------------------------------------------------------

TEST_F(EnemySkeletonsTest, AimEndsWithTheMuzzleTowardThePlayer) {
    forEachEntering(filesOf(SkeletonKind::Gunman),
                    [](SkeletonAnimation* node, const Rect& box, const RowLayout& layout) {
                        node->setAnimation(0, "aim", false);
                        node->update(animation(node, "aim")->duration);
                        const Spot muzzle = spotOf(node, "muzzleFlash");
                        const Spot chest = spotOf(node, "target");
                        EXPECT_GT(muzzle.x, chest.x + 0.4f * box.size.width);
                        EXPECT_GT(muzzle.y, spotOf(node, "hips").y);
                        EXPECT_GE(muzzle.y - chest.y, layout.lowestAim);
                        EXPECT_LE(muzzle.y - chest.y, layout.highestAim);
                    });
}

TEST_F(EnemySkeletonsTest, DeathsThrowTheBodyAwayFromTheCentreAtOnce) {
    forEachAnimation(enemyFiles(), "shot",
                     [](const SkeletonFile& file, SkeletonAnimation* node, const skAnimation* death) {
                         poseAt(node, death, 0.0f);
                         const Spot hit = spotOf(node, "particle");
                         poseAt(node, death, 0.25f);
                         EXPECT_LT(spotOf(node, "particle").x, hit.x - 20.0f);
                         if (file.kind == SkeletonKind::Gunman) {
                             EXPECT_EQ(node->findSlot("gun")->attachment, nullptr)
                                 << "the gun is still in the hand";
                         }
                     });
}

TEST_F(EnemySkeletonsTest, PaintballDeathsShowTheDecalAndLeaveItsColourToTheGame) {
    forEachAnimation(
        enemyFiles(), "", [](const SkeletonFile& file, SkeletonAnimation* node, const skAnimation* played) {
            const int decal = skSkeletonData_findSlotIndex(node->getSkeleton()->data, "shot decal");
            ASSERT_GE(decal, 0);
            poseAt(node, played, 0.0f);
            const bool paintDeath = weaponOf(file) == "Paintball" && startsWith(played->name, "shot");
            EXPECT_EQ(node->findSlot("shot decal")->attachment != nullptr, paintDeath);
            for (int i = 0; i < played->timelinesCount; ++i) {
                const skTimeline* timeline = played->timelines[i];
                if (timeline->type == SK_TIMELINE_COLOR) {
                    EXPECT_NE(reinterpret_cast<const skColorTimeline*>(timeline)->slotIndex, decal);
                }
            }
        });
}

TEST_F(EnemySkeletonsTest, FlippedThiefDeathsCounterMirrorTheLoot) {
    // The loot's pictures (the sack's patch, the bow) are mirrored back on the panels whose node is
    // mirrored.
    const std::vector<std::string> loot{"sack", "coin1", "coin2", "coin3", "coin4", "coin5", "coin6", "box"};
    forEachAnimation(filesOf(SkeletonKind::Thief), "shot",
                     [&loot](const SkeletonFile&, SkeletonAnimation* node, const skAnimation* death) {
                         poseAt(node, death, 0.5f);
                         const bool flipped =
                             std::string_view(death->name).find("Flipped") != std::string_view::npos;
                         int shown = 0;
                         for (const std::string& slotName : loot) {
                             const skSlot* slot = node->findSlot(slotName);
                             ASSERT_NE(slot, nullptr) << slotName;
                             if (slot->attachment != nullptr) {
                                 ++shown;
                                 EXPECT_EQ(slot->bone->worldScaleX < 0.0f, flipped) << slotName;
                             }
                         }
                         EXPECT_GE(shown, 2);
                     });
}

// ---- Pictures -------------------------------------------------------------------------------------

TEST_F(EnemySkeletonsTest, GunmanAimingAndThiefTauntingDraw) {
    struct Case {
        std::string file;
        std::string animation;
        float time;
    };
    const std::vector<Case> cases{{"sideEnemyShotgun.json", "aim", 0.45f},
                                  {"bottomThiefUzi.json", "idle", 0.3f}};
    for (const Case& drawn : cases) {
        SCOPED_TRACE(drawn.file);
        const auto file = std::find_if(skeletonFiles().begin(), skeletonFiles().end(),
                                       [&](const SkeletonFile& f) { return f.file == drawn.file; });
        ASSERT_NE(file, skeletonFiles().end());
        SkeletonAnimation* node = entering(*file);
        ASSERT_NE(node, nullptr);
        const Rect box = node->getBoundingBox();
        const float scale = 200.0f / box.size.height;
        node->setScale(scale);
        node->setPosition(28.0f - box.getMinX() * scale, 28.0f - box.getMinY() * scale);
        node->setAnimation(0, drawn.animation, false);
        node->update(drawn.time);
        show(node);
        int inked = 0;
        for (int y = 0; y < test::kHeadlessGLHeight; y += 2) {
            for (int x = 0; x < test::kHeadlessGLWidth; x += 2) {
                const Color4B pixel = test::readPixel(x, y);
                inked += pixel.r + pixel.g + pixel.b > 30 ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 400);
        // The chest: the body's dark red, or the shirt's stripes over it.
        const skBone* chest = node->findBone("particle");
        const Color4B atChest =
            test::readPixel(static_cast<int>(node->getPositionX() + chest->worldX * scale),
                            static_cast<int>(node->getPositionY() + chest->worldY * scale));
        EXPECT_GT(atChest.a, 0);
        EXPECT_GT(atChest.r + atChest.g + atChest.b, 30);
    }
}

TEST_F(EnemySkeletonsTest, GeneratesTheSameBytesEveryRun) {
    expectSameBytesAgain();
}

} // namespace
} // namespace kovra::assetgen
