// The five player-figure files read back through the engine's skeleton reader and atlas: every
// name the game asks for, one rig for all five, the timing the game relies on, guns aimed at their
// panels, deaths thrown away from the killer, the set-up box the game measures, the dressing in
// place on a drawn figure, and the same bytes on every run.
#include "tools/assetgen/FigureSkeletons.h"

#include "tests/support/TestConstants.h"
#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/FigureGeometry.h"

#include "engine/skeleton/Animation.h"
#include "engine/skeleton/Attachment.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Skin.h"
#include "engine/skeleton/Slot.h"
#include "engine/skeleton/SlotData.h"
#include "engine/skeleton/Timeline.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/tools/assetgen/SkeletonFilesFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace kovra {
namespace {

using skel::SkeletonAnimation;
namespace geometry = assetgen::figure;

using test::kPi;

// The gun each weapon shows.
struct WeaponCase {
    std::string_view weapon;
    const char* gun;
};
constexpr WeaponCase kWeapons[] = {
    {"Pistols", "gunPistol"},  {"Paintball", "gunPaintball"},
    {"Shotgun", "gunShotgun"}, {"Lazorz", "gunLazorz"},
    {"Uzi", "gunUzi"},
};

constexpr std::string_view kOutfitSlots[] = {"hat",         "hair",       "face",      "glasses",
                                             "torso front", "torso back", "left foot", "right foot"};

std::string fileOf(std::string_view weapon) {
    return "wirebody" + std::string(weapon) + ".json";
}
std::string suffixOf(std::string_view weapon) {
    return weapon == "Pistols" ? "" : std::string(weapon);
}

struct Vec {
    float x;
    float y;
};

Vec worldOf(SkeletonAnimation* node, const char* bone) {
    const skBone* found = node->findBone(bone);
    return found ? Vec{found->worldX, found->worldY} : Vec{NAN, NAN};
}

float headingOf(Vec from, Vec to) {
    return std::atan2(to.y - from.y, to.x - from.x) * 180.0f / kPi;
}

std::string attachmentOn(SkeletonAnimation* node, const char* slot) {
    const skSlot* found = node->findSlot(slot);
    return found && found->attachment ? found->attachment->name : "";
}

// Where the game's six enemies stand as seen from the figure's shoulders: the range of headings a
// gun aimed at each panel may take (A top left … F bottom right).
struct Heading {
    float low;
    float high;
};
constexpr Heading kPanelHeadings[6] = {{115.0f, 170.0f}, {165.0f, 205.0f}, {195.0f, 250.0f},
                                       {10.0f, 65.0f},   {-25.0f, 15.0f},  {-70.0f, -15.0f}};

bool within(float heading, const Heading& range) {
    for (const float turn : {-360.0f, 0.0f, 360.0f}) {
        if (heading + turn >= range.low && heading + turn <= range.high) {
            return true;
        }
    }
    return false;
}

// A pose by its panels: a single panel or a pair (first < second).
struct PoseCase {
    std::string name;
    int first;
    int second;
};

std::vector<PoseCase> poseCases() {
    std::vector<PoseCase> poses;
    const char letters[] = "ABCDEF";
    for (int first = 0; first < 6; ++first) {
        for (int second = first; second < 6; ++second) {
            std::string name(1, letters[first]);
            if (second != first) {
                name += letters[second];
            }
            poses.push_back({name, first, second});
        }
    }
    return poses;
}

// The files and their atlas generated once for the suite, read the way the game reads them.
class FigureSkeletonsTest : public assetgen::SkeletonFilesFixture<assetgen::writeFigureSkeletons> {
protected:
    // A figure node at the origin, at scale 1, updated once so that it has a world pose.
    static SkeletonAnimation* load(std::string_view weapon) {
        SkeletonAnimation* node = SkeletonAnimation::createWithFile(fileOf(weapon), "s1.atlas");
        if (node) {
            node->update(0.0f);
        }
        return node;
    }

    // The animation from its start, advanced to the time.
    static void play(SkeletonAnimation* node, const std::string& animation, float time, bool loop = false) {
        node->setAnimation(0, animation, loop);
        node->update(0.0f);
        if (time > 0.0f) {
            node->update(time);
        }
    }
};

// ---- Names -------------------------------------------------------------------------------------

TEST_F(FigureSkeletonsTest, EveryFileLoadsWithEveryNameTheGameAsksFor) {
    const auto outfit = assetgen::outfitAttachmentsBySlot();
    for (const assetgen::SkeletonFile& file : assetgen::skeletonFiles()) {
        if (file.kind != assetgen::SkeletonKind::Figure) {
            continue;
        }
        SCOPED_TRACE(std::string(file.file));
        test::LogCapture log;
        SkeletonAnimation* node = SkeletonAnimation::createWithFile(std::string(file.file), "s1.atlas");
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        const skSkeletonData* data = node->getSkeleton()->data;
        const std::vector<std::string> animations = assetgen::requiredAnimations(file);
        EXPECT_EQ(animations.size(), 35u);
        EXPECT_EQ(data->animationsCount, 35);
        for (const std::string& animation : animations) {
            EXPECT_NE(skSkeletonData_findAnimation(data, animation.c_str()), nullptr) << animation;
        }
        for (std::string_view bone : assetgen::requiredBones(file)) {
            EXPECT_NE(node->findBone(std::string(bone)), nullptr) << bone;
        }
        for (std::string_view slot : assetgen::requiredSlots(file)) {
            EXPECT_NE(node->findSlot(std::string(slot)), nullptr) << slot;
        }
        std::size_t attachments = 0;
        for (const auto& [slot, names] : outfit) {
            for (std::string_view name : names) {
                EXPECT_NE(node->getAttachment(std::string(slot), std::string(name)), nullptr)
                    << slot << " " << name;
                ++attachments;
            }
        }
        EXPECT_EQ(attachments, 108u);
    }
}

// The round, the front end and the lobby may show any weapon on any figure file: all five share
// bones, set-up pose, slots and skin.
TEST_F(FigureSkeletonsTest, AllFiveFilesShareOneRigAndSkin) {
    SkeletonAnimation* pistols = load("Pistols");
    ASSERT_NE(pistols, nullptr);
    const skSkeletonData* reference = pistols->getSkeleton()->data;
    const auto skinOf = [](const skSkeletonData* data) {
        std::set<std::pair<int, std::string>> entries;
        for (const skSkinEntry* entry = data->defaultSkin->entries; entry; entry = entry->next) {
            entries.insert({entry->slotIndex, entry->name});
        }
        return entries;
    };
    for (const WeaponCase& weapon : kWeapons) {
        SCOPED_TRACE(std::string(weapon.weapon));
        SkeletonAnimation* node = load(weapon.weapon);
        ASSERT_NE(node, nullptr);
        const skSkeletonData* data = node->getSkeleton()->data;
        ASSERT_EQ(data->bonesCount, reference->bonesCount);
        for (int i = 0; i < data->bonesCount; ++i) {
            const skBoneData* bone = data->bones[i];
            const skBoneData* expected = reference->bones[i];
            EXPECT_STREQ(bone->name, expected->name);
            EXPECT_EQ(bone->parent ? std::string(bone->parent->name) : "",
                      expected->parent ? expected->parent->name : "");
            EXPECT_EQ(bone->x, expected->x);
            EXPECT_EQ(bone->y, expected->y);
            EXPECT_EQ(bone->rotation, expected->rotation);
            EXPECT_EQ(bone->scaleX, expected->scaleX);
            EXPECT_EQ(bone->scaleY, expected->scaleY);
        }
        ASSERT_EQ(data->slotsCount, reference->slotsCount);
        for (int i = 0; i < data->slotsCount; ++i) {
            EXPECT_STREQ(data->slots[i]->name, reference->slots[i]->name);
            EXPECT_STREQ(data->slots[i]->boneData->name, reference->slots[i]->boneData->name);
            EXPECT_EQ(std::string(data->slots[i]->attachmentName ? data->slots[i]->attachmentName : ""),
                      reference->slots[i]->attachmentName ? reference->slots[i]->attachmentName : "");
        }
        EXPECT_EQ(skinOf(data), skinOf(reference));
    }
}

// ---- Timing and keys ---------------------------------------------------------------------------

TEST_F(FigureSkeletonsTest, AnimationsLastAsLongAsTheGameWaits) {
    for (const WeaponCase& weapon : kWeapons) {
        SCOPED_TRACE(std::string(weapon.weapon));
        SkeletonAnimation* node = load(weapon.weapon);
        ASSERT_NE(node, nullptr);
        const skSkeletonData* data = node->getSkeleton()->data;
        const std::string suffix = suffixOf(weapon.weapon);
        const auto duration = [data](const std::string& name) {
            const skAnimation* animation = skSkeletonData_findAnimation(data, name.c_str());
            return animation ? animation->duration : -1.0f;
        };
        for (int i = 0; i < data->animationsCount; ++i) {
            EXPECT_GT(data->animations[i]->duration, 0.0f) << data->animations[i]->name;
        }
        for (const WeaponCase& shown : kWeapons) {
            const std::string ready =
                shown.weapon == "Pistols" ? "ready" : "ready" + std::string(shown.weapon);
            EXPECT_GE(duration(ready), 1.0f) << ready;
            EXPECT_LE(duration(ready), 2.0f) << ready;
        }
        for (const PoseCase& pose : poseCases()) {
            EXPECT_GT(duration(pose.name + suffix), 0.0f) << pose.name;
            EXPECT_LE(duration(pose.name + suffix), 0.25f) << pose.name;
        }
        for (const char* letter : {"A", "B", "C", "D", "E", "F"}) {
            const std::string death = "shot" + std::string(letter) + suffix;
            EXPECT_GE(duration(death), 0.8f) << death;
            EXPECT_LE(duration(death), 1.5f) << death;
        }
        for (const char* gesture : {"dishonor1", "dishonor2", "dishonor3"}) {
            EXPECT_GE(duration(gesture + suffix), 1.0f) << gesture;
            EXPECT_LE(duration(gesture + suffix), 2.0f) << gesture;
        }
    }
}

// Nothing may undo the dressing or the paint colour, and every animation names the guns it shows
// from its first moment.
TEST_F(FigureSkeletonsTest, AnimationsLeaveTheDressingAloneAndKeyTheGunsAtTheStart) {
    for (const WeaponCase& weapon : kWeapons) {
        SCOPED_TRACE(std::string(weapon.weapon));
        SkeletonAnimation* node = load(weapon.weapon);
        ASSERT_NE(node, nullptr);
        const skSkeleton* skeleton = node->getSkeleton();
        std::set<int> dressing;
        for (std::string_view slot : kOutfitSlots) {
            dressing.insert(skSkeleton_findSlotIndex(skeleton, std::string(slot).c_str()));
        }
        const int decal = skSkeleton_findSlotIndex(skeleton, "shot decal");
        const int leftGun = skSkeleton_findSlotIndex(skeleton, "left gun");
        const int rightGun = skSkeleton_findSlotIndex(skeleton, "right gun");
        ASSERT_GE(leftGun, 0);
        ASSERT_GE(rightGun, 0);
        for (int i = 0; i < skeleton->data->animationsCount; ++i) {
            const skAnimation* animation = skeleton->data->animations[i];
            SCOPED_TRACE(animation->name);
            std::set<int> gunsAtStart;
            for (int t = 0; t < animation->timelinesCount; ++t) {
                const skTimeline* timeline = animation->timelines[t];
                if (timeline->type == SK_TIMELINE_COLOR) {
                    const int slot = reinterpret_cast<const skColorTimeline*>(timeline)->slotIndex;
                    EXPECT_EQ(dressing.count(slot), 0u);
                    EXPECT_NE(slot, decal);
                }
                if (timeline->type == SK_TIMELINE_ATTACHMENT) {
                    const auto* keys = reinterpret_cast<const skAttachmentTimeline*>(timeline);
                    EXPECT_EQ(dressing.count(keys->slotIndex), 0u);
                    if (keys->frames[0] == 0.0f) {
                        gunsAtStart.insert(keys->slotIndex);
                    }
                }
            }
            EXPECT_EQ(gunsAtStart.count(leftGun), 1u);
            EXPECT_EQ(gunsAtStart.count(rightGun), 1u);
        }
    }
}

// Plain "ready" shows the file's own weapon, "ready<V>" weapon V, whatever played before.
TEST_F(FigureSkeletonsTest, ReadyShowsItsWeapon) {
    for (const WeaponCase& file : kWeapons) {
        SkeletonAnimation* node = load(file.weapon);
        ASSERT_NE(node, nullptr);
        for (const WeaponCase& shown : kWeapons) {
            const std::string ready =
                shown.weapon == "Pistols" ? "ready" : "ready" + std::string(shown.weapon);
            for (const std::string& animation : {ready, std::string("ready")}) {
                SCOPED_TRACE(std::string(file.weapon) + " " + animation);
                const char* gun = animation == "ready" ? file.gun : shown.gun;
                play(node, "shotA" + suffixOf(file.weapon), 1.0f);
                play(node, animation, 0.5f, true);
                const std::string left = attachmentOn(node, "left gun");
                const std::string right = attachmentOn(node, "right gun");
                EXPECT_TRUE(left == gun || right == gun) << left << " / " << right;
                EXPECT_TRUE(left.empty() || left == gun) << left;
                EXPECT_TRUE(right.empty() || right == gun) << right;
            }
        }
    }
}

// ---- Aiming ------------------------------------------------------------------------------------

// A gun aimed at a panel points from its shoulder toward it 0.01 s into the pose (when the lasers
// leave the muzzles), is back there when the recoil is over, and flashes only at first.
TEST_F(FigureSkeletonsTest, PosesAimTheMuzzlesAtTheirPanels) {
    for (const WeaponCase& weapon : kWeapons) {
        SkeletonAnimation* node = load(weapon.weapon);
        ASSERT_NE(node, nullptr);
        for (const PoseCase& pose : poseCases()) {
            const std::string name = pose.name + suffixOf(weapon.weapon);
            SCOPED_TRACE(name);
            // Pairs of panels on the right send the left gun to the higher panel.
            const bool bothRight = pose.first >= 3;
            int targets[2] = {bothRight ? pose.second : pose.first, bothRight ? pose.first : pose.second};
            bool aimed[2] = {pose.first != pose.second || pose.first < 3,
                             pose.first != pose.second || pose.first >= 3};
            if (weapon.weapon == "Shotgun") {
                // One gun in both hands, at the left gun's panel.
                targets[1] = targets[0];
                aimed[0] = aimed[1] = true;
            }
            play(node, name, 0.01f);
            const Vec muzzles[2] = {worldOf(node, "left muzzleflash"), worldOf(node, "right muzzleflash")};
            const Vec shoulders[2] = {worldOf(node, "left upper arm"), worldOf(node, "right upper arm")};
            const bool flashed =
                !attachmentOn(node, "left flash").empty() || !attachmentOn(node, "right flash").empty();
            EXPECT_TRUE(flashed);
            for (int side = 0; side < 2; ++side) {
                if (aimed[side]) {
                    const float heading = headingOf(shoulders[side], muzzles[side]);
                    EXPECT_TRUE(within(heading, kPanelHeadings[targets[side]]))
                        << (side == 0 ? "left" : "right") << " gun heads " << heading << " for panel "
                        << targets[side];
                    EXPECT_EQ(muzzles[side].x < 0.0f, targets[side] < 3) << "side " << side;
                }
            }
            node->update(0.09f);
            EXPECT_EQ(attachmentOn(node, "left flash"), "");
            EXPECT_EQ(attachmentOn(node, "right flash"), "");
            node->update(0.1f);
            for (int side = 0; side < 2; ++side) {
                const Vec back = worldOf(node, side == 0 ? "left muzzleflash" : "right muzzleflash");
                EXPECT_NEAR(back.x, muzzles[side].x, 1.0f);
                EXPECT_NEAR(back.y, muzzles[side].y, 1.0f);
            }
        }
    }
}

// ---- Deaths ------------------------------------------------------------------------------------

// Shot from a panel on the left, the body flies to the right (and the other way round), hit high,
// in the middle or low by the panel's row, and ends on the ground; the paint splat shows in the
// Paintball file without a colour of its own.
TEST_F(FigureSkeletonsTest, DeathsThrowTheBodyAwayFromTheKiller) {
    const char letters[] = "ABCDEF";
    for (const WeaponCase& weapon : kWeapons) {
        SkeletonAnimation* node = load(weapon.weapon);
        ASSERT_NE(node, nullptr);
        const bool paint = weapon.weapon == "Paintball";
        for (int row = 0; row < 2; ++row) {
            float hitHeights[3] = {};
            for (int level = 0; level < 3; ++level) {
                const int panel = row * 3 + level;
                const std::string name = "shot" + std::string(1, letters[panel]) + suffixOf(weapon.weapon);
                SCOPED_TRACE(name);
                skSlot* decal = node->findSlot("shot decal");
                ASSERT_NE(decal, nullptr);
                decal->r = 0.5f;
                play(node, name, 0.0f);
                hitHeights[level] = worldOf(node, paint ? "shot decal" : "particle").y;
                EXPECT_EQ(attachmentOn(node, "shot decal").empty(), !paint);
                node->update(1.5f);
                EXPECT_EQ(decal->r, 0.5f);
                const Vec head = worldOf(node, "head");
                EXPECT_GT(panel < 3 ? head.x : -head.x, 100.0f) << "thrown the wrong way";
                EXPECT_LT(head.y, geometry::kGroundY + 2.0f * geometry::kHeadRadius) << "not on the ground";
            }
            EXPECT_GT(hitHeights[0], hitHeights[1]);
            EXPECT_GT(hitHeights[1], hitHeights[2]);
        }
    }
}

// ---- Size and placement ------------------------------------------------------------------------

// The round measures the set-up pose, the front end and the share picture "ready": the origin is
// the middle of the box, which stands about twice as tall as it is wide, and "ready" keeps its
// size.
TEST_F(FigureSkeletonsTest, SetUpBoxIsCentredAndReadyKeepsItsSize) {
    for (const WeaponCase& weapon : kWeapons) {
        SCOPED_TRACE(std::string(weapon.weapon));
        SkeletonAnimation* node = load(weapon.weapon);
        ASSERT_NE(node, nullptr);
        node->update(1.0f);
        const Rect setup = node->getBoundingBox();
        const float height = setup.size.height;
        EXPECT_NEAR(setup.origin.x + setup.size.width * 0.5f, 0.0f, 0.01f * height);
        EXPECT_NEAR(setup.origin.y + height * 0.5f, 0.0f, 0.01f * height);
        EXPECT_GE(height / setup.size.width, 2.0f);
        EXPECT_LE(height / setup.size.width, 2.5f);
        for (const WeaponCase& shown : kWeapons) {
            const std::string ready =
                shown.weapon == "Pistols" ? "ready" : "ready" + std::string(shown.weapon);
            SCOPED_TRACE(ready);
            play(node, ready, 1.0f, true);
            const Rect box = node->getBoundingBox();
            EXPECT_NEAR(box.size.height, height, 0.04f * height);
            EXPECT_NEAR(box.size.width, setup.size.width, 0.2f * setup.size.width);
        }
    }
}

// The outfit art is drawn for these anchors: set-up place, no turn, no scale (the right foot
// mirrored).
TEST_F(FigureSkeletonsTest, OutfitAnchorsSitWhereTheOutfitsAreDrawn) {
    const geometry::Anchor anchors[] = {geometry::kHead, geometry::kGlasses, geometry::kChest,
                                        geometry::kLeftFoot, geometry::kRightFoot};
    SkeletonAnimation* node = load("Pistols");
    ASSERT_NE(node, nullptr);
    for (const geometry::Anchor& anchor : anchors) {
        SCOPED_TRACE(std::string(anchor.bone));
        const skBone* bone = node->findBone(std::string(anchor.bone));
        ASSERT_NE(bone, nullptr);
        EXPECT_NEAR(bone->worldX, anchor.x, 0.01f);
        EXPECT_NEAR(bone->worldY, anchor.y, 0.01f);
        EXPECT_NEAR(bone->m00, anchor.bone == geometry::kRightFoot.bone ? -1.0f : 1.0f, 1e-4f);
        EXPECT_NEAR(bone->m01, 0.0f, 1e-4f);
        EXPECT_NEAR(bone->m10, 0.0f, 1e-4f);
        EXPECT_NEAR(bone->m11, 1.0f, 1e-4f);
    }
}

// ---- Drawn -------------------------------------------------------------------------------------

// One outfit piece per category and where on the figure it must show (skeleton space).
struct DressCase {
    const char* slot;
    const char* attachment;
    const char* backAttachment; // on the paired slot, when the piece has two parts
    float left, bottom, right, top;
};

constexpr DressCase kDressing[] = {
    {"hat", "HATtopHat", nullptr, -50.0f, 220.0f, 50.0f, 270.0f},
    {"hair", "HAIRafro", nullptr, -80.0f, 180.0f, 80.0f, 240.0f},
    {"face", "FACElongBlonde", nullptr, -40.0f, 60.0f, 40.0f, 140.0f},
    {"glasses", "GLASSESaviators", nullptr, -45.0f, 155.0f, 45.0f, 185.0f},
    {"torso front", "TORSOformal", nullptr, -45.0f, -30.0f, 45.0f, 90.0f},
    {"torso back", "TORSOangelWings", nullptr, -170.0f, 0.0f, -70.0f, 150.0f},
    {"left foot", "SHOEScowboy", "right foot", -100.0f, -228.0f, 100.0f, -195.0f},
};

constexpr float kDrawScale = 0.45f;

class FigureDrawingTest : public FigureSkeletonsTest {
protected:
    // The figure in "ready" at its start, centred in the drawable; dressed when asked.
    void draw(const DressCase* dress) {
        SkeletonAnimation* node = load("Pistols");
        ASSERT_NE(node, nullptr);
        node->setPosition(test::kHeadlessGLWidth * 0.5f, test::kHeadlessGLHeight * 0.5f);
        node->setScale(kDrawScale);
        play(node, "ready", 0.0f, true);
        if (dress) {
            ASSERT_TRUE(node->setAttachment(dress->slot, dress->attachment));
            if (dress->backAttachment) {
                ASSERT_TRUE(node->setAttachment(dress->backAttachment, dress->attachment));
            }
        }
        show(node);
    }

    // The pixels of the box (skeleton space), row by row.
    static std::vector<Color4B> pixels(const DressCase& box) {
        std::vector<Color4B> read;
        const auto pixel = [](float value, int size) {
            return static_cast<int>(size * 0.5f + value * kDrawScale);
        };
        for (int y = pixel(box.bottom, test::kHeadlessGLHeight); y < pixel(box.top, test::kHeadlessGLHeight);
             ++y) {
            for (int x = pixel(box.left, test::kHeadlessGLWidth);
                 x < pixel(box.right, test::kHeadlessGLWidth); ++x) {
                read.push_back(test::readPixel(x, y));
            }
        }
        return read;
    }
};

TEST_F(FigureDrawingTest, OutfitsShowWhereTheyBelong) {
    draw(nullptr);
    EXPECT_GT(test::readPixel(test::kHeadlessGLWidth / 2, test::kHeadlessGLHeight / 2).a, 200) << "no body";
    std::vector<std::vector<Color4B>> bare;
    for (const DressCase& dress : kDressing) {
        bare.push_back(pixels(dress));
    }
    for (std::size_t i = 0; i < std::size(kDressing); ++i) {
        const DressCase& dress = kDressing[i];
        SCOPED_TRACE(dress.attachment);
        draw(&dress);
        const std::vector<Color4B> dressed = pixels(dress);
        ASSERT_EQ(dressed.size(), bare[i].size());
        int changed = 0;
        for (std::size_t p = 0; p < dressed.size(); ++p) {
            const Color4B& a = dressed[p];
            const Color4B& b = bare[i][p];
            changed +=
                std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a) > 60
                    ? 1
                    : 0;
        }
        EXPECT_GE(changed, 40) << "of " << dressed.size();
    }
}

// ---- Determinism -------------------------------------------------------------------------------

TEST_F(FigureSkeletonsTest, GeneratesTheSameBytesEveryRun) {
    expectSameBytesAgain();
}

} // namespace
} // namespace kovra
