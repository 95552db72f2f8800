// The button skeletons read back through the engine with their atlas: names, the shadow the store
// hit-tests, a "shot" that starts and ends at rest, a box at rest that every screen can lay out by,
// pictures where they belong, the record of their words, and the same bytes on every run.
#include "tools/assetgen/ButtonSkeletons.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/ButtonArt.h"
#include "tools/assetgen/LogoArt.h"
#include "tools/assetgen/PopupArt.h"

#include "engine/core/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Slot.h"
#include "engine/skeleton/SlotData.h"
#include "game/assets/PaintedWordsRecord.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/tools/assetgen/SkeletonFilesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kovra::assetgen {
namespace {

using skel::SkeletonAnimation;

using Transform = std::array<float, 6>;

// Packs the 2×2 world matrix and the world translation into six floats in the order m00, m01, m10,
// m11, worldX, worldY, so two bones compare element by element and the "value k" in a failure
// names one of these (value 4 is worldX).
Transform worldOf(const skBone* bone) {
    return {bone->m00, bone->m01, bone->m10, bone->m11, bone->worldX, bone->worldY};
}

// Each of the six values may differ by up to 0.001. The failure message carries the bone or slot
// name and the index k, so a drift shows which bone moved and along which value.
void expectSameTransform(const Transform& actual, const Transform& expected, const std::string& what) {
    for (std::size_t k = 0; k < actual.size(); ++k) {
        EXPECT_NEAR(actual[k], expected[k], 1e-3f) << what << " value " << k;
    }
}

// A hidden slot maps to an empty string, so a missing attachment compares equal only with another
// missing one and is never dereferenced.
std::string nameOf(const skAttachment* attachment) {
    return attachment != nullptr ? attachment->name : "";
}

// Every bone's world transform and every slot's attachment and colour: what a pose shows.
void expectSamePose(const skSkeleton* actual, const skSkeleton* expected) {
    // An ASSERT here returns from this helper only, not from the test. It stops the loop below
    // from indexing expected->bones past its count when the two skeletons differ in size.
    ASSERT_EQ(actual->bonesCount, expected->bonesCount);
    for (int i = 0; i < actual->bonesCount; ++i) {
        expectSameTransform(worldOf(actual->bones[i]), worldOf(expected->bones[i]),
                            actual->bones[i]->data->name);
    }
    ASSERT_EQ(actual->slotsCount, expected->slotsCount);
    for (int i = 0; i < actual->slotsCount; ++i) {
        const skSlot* slot = actual->slots[i];
        const skSlot* other = expected->slots[i];
        EXPECT_EQ(nameOf(slot->attachment), nameOf(other->attachment)) << slot->data->name;
        // Colour counts only while the slot shows something. Only alpha and red are compared, so a
        // change confined to green or blue passes.
        if (slot->attachment != nullptr) {
            EXPECT_NEAR(slot->a, other->a, 1e-3f) << slot->data->name;
            EXPECT_NEAR(slot->r, other->r, 1e-3f) << slot->data->name;
        }
    }
}

// What shows at rest shows unmoved; something may be added on top.
void expectRestShown(const skSkeleton* actual, const skSkeleton* rest) {
    // Walks the rest skeleton's slots and indexes the other skeleton by the same i, which relies
    // on both nodes being built from the same file with the same slot order. Slots empty at rest
    // are skipped, so an extra attachment shown on top in the actual pose is allowed.
    for (int i = 0; i < rest->slotsCount; ++i) {
        const skSlot* slot = actual->slots[i];
        if (rest->slots[i]->attachment == nullptr) {
            continue;
        }
        EXPECT_EQ(nameOf(slot->attachment), nameOf(rest->slots[i]->attachment)) << slot->data->name;
        // Compares the transform of the slot's bone, so a shown part must be in its rest place as
        // well as showing its rest attachment.
        expectSameTransform(worldOf(slot->bone), worldOf(rest->slots[i]->bone), slot->data->name);
    }
}

// Matches on the file name. With no match it records a failure but still returns the first file,
// so the caller keeps a usable reference and the remaining checks run. This needs skeletonFiles()
// to be non-empty.
const SkeletonFile& fileOf(const ButtonInfo& button) {
    for (const SkeletonFile& file : skeletonFiles()) {
        if (file.file == button.file) {
            return file;
        }
    }
    ADD_FAILURE() << button.file << " is not a skeleton file";
    return skeletonFiles().front();
}

// Keeps the order in which the data lists its animations. The caller compares whole vectors, so
// order, extra names and duplicates all count.
std::vector<std::string> animationNames(const skSkeletonData* data) {
    std::vector<std::string> names;
    for (int i = 0; i < data->animationsCount; ++i) {
        names.emplace_back(data->animations[i]->name);
    }
    return names;
}

// The 32 buttons, generated once with their atlas.
class ButtonSkeletonsTest : public SkeletonFilesFixture<writeButtonSkeletons> {
protected:
    // The node at rest: its idle animation set and updated by 0, as every screen measures it.
    static SkeletonAnimation* atRest(const ButtonInfo& button) {
        // Builds a new node on every call. Two calls give two independent nodes, which is what
        // lets the later tests use one as a fixed reference. A null result is left for the caller
        // to assert on.
        SkeletonAnimation* node = SkeletonAnimation::createWithFile(std::string(button.file), "s1.atlas");
        if (node != nullptr) {
            // The idle loops, and the zero-length update applies its first frame, so bones and
            // slots carry a pose before anything is measured.
            node->setAnimation(0, std::string(button.idleAnimation), true);
            node->update(0.0f);
        }
        return node;
    }

    // The check on every button's node at rest, under the button's file name.
    static void forEachButtonAtRest(const std::function<void(const ButtonInfo&, SkeletonAnimation*)>& check) {
        // SCOPED_TRACE adds the file name to every failure inside check. A failed ASSERT in check
        // returns only from the lambda, and the loop goes on to the next button. A null node fails
        // the ASSERT here instead, which ends the loop and leaves the remaining buttons unchecked.
        for (const ButtonInfo& button : buttonSkeletons()) {
            SCOPED_TRACE(button.file);
            SkeletonAnimation* node = atRest(button);
            ASSERT_NE(node, nullptr);
            check(button, node);
        }
    }
};

TEST_F(ButtonSkeletonsTest, EveryButtonLoadsWithExactlyItsAnimations) {
    // Collects the engine's log output for the whole loop. The check at the end then fails on any
    // line logged while the files are read, even if every other expectation passes.
    test::LogCapture log;
    forEachButtonAtRest([&](const ButtonInfo& button, SkeletonAnimation* node) {
        const skSkeletonData* data = node->getSkeleton()->data;
        // Exact equality: no animation missing, none extra, and the same order as the required
        // list.
        EXPECT_EQ(animationNames(data), requiredAnimations(fileOf(button)));
        // Every required slot must exist, while further slots are allowed.
        for (std::string_view slot : requiredSlots(fileOf(button))) {
            EXPECT_NE(node->findSlot(std::string(slot)), nullptr) << slot;
        }
        for (int i = 0; i < data->animationsCount; ++i) {
            EXPECT_GT(data->animations[i]->duration, 0.0f) << data->animations[i]->name;
        }
    });
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST_F(ButtonSkeletonsTest, AnimationLengthsSuitTheirUse) {
    // The duration range, in seconds, that an animation must fall within. An animation a button
    // lacks is not checked at all.
    struct Window {
        std::string animation; // empty: the idle loop
        float shortest;
        float longest;
    };
    // The idle loops calmly; "shot" must be over before the idle comes back 1.0 s after it.
    const std::vector<Window> windows{{"", 1.5f, 3.0f}, {"shot", 0.4f, 1.0f}, {"pulse", 0.5f, 2.0f}};
    forEachButtonAtRest([&](const ButtonInfo& button, SkeletonAnimation* node) {
        for (const Window& window : windows) {
            // An empty name stands for each button's own idle animation, since that name differs
            // from button to button.
            const std::string name =
                window.animation.empty() ? std::string(button.idleAnimation) : window.animation;
            const skAnimation* animation =
                skSkeletonData_findAnimation(node->getSkeleton()->data, name.c_str());
            // Skipping absent animations means "pulse" is checked only on the button that has it.
            // For example, a 1.2 s "shot" would fail the 1.0 s limit, while a button without
            // "shot" passes untested.
            if (animation == nullptr) {
                continue;
            }
            EXPECT_GE(animation->duration, window.shortest) << name;
            EXPECT_LE(animation->duration, window.longest) << name;
        }
    });
}

TEST_F(ButtonSkeletonsTest, ShadowIsARegionAtTheOriginSizedToTheHitCircle) {
    forEachButtonAtRest([&](const ButtonInfo&, SkeletonAnimation* node) {
        const skSlot* shadow = node->findSlot("shadow");
        ASSERT_NE(shadow, nullptr);
        ASSERT_NE(shadow->attachment, nullptr);
        ASSERT_EQ(shadow->attachment->type, SK_ATTACHMENT_REGION);
        // The cast is sound only because the ASSERT above has already returned from the lambda
        // when the attachment is not a region.
        const auto* region = reinterpret_cast<const skRegionAttachment*>(shadow->attachment);
        EXPECT_EQ(region->x, 0.0f);
        EXPECT_EQ(region->y, 0.0f);
        EXPECT_EQ(region->scaleX, 1.0f);
        EXPECT_EQ(region->scaleY, 1.0f);
        EXPECT_EQ(region->rotation, 0.0f);
        // Exact float equality is intended: these values come from the file unchanged. A square
        // region centred on an unscaled, unrotated bone at the origin makes the hit area a circle
        // about the node's anchor.
        EXPECT_EQ(region->width, region->height);
        // The hit circle covers the disc but stays inside the box.
        EXPECT_GE(region->width, kButtonDiscDiameter);
        EXPECT_LE(region->width, node->getBoundingBox().size.width);
        // With an identity world transform on the bone, the region's local size is also its size
        // on screen.
        const skBone* bone = shadow->bone;
        EXPECT_EQ(bone->worldX, 0.0f);
        EXPECT_EQ(bone->worldY, 0.0f);
        EXPECT_EQ(bone->worldRotation, 0.0f);
        EXPECT_EQ(bone->worldScaleX, 1.0f);
        EXPECT_EQ(bone->worldScaleY, 1.0f);
    });
}

TEST_F(ButtonSkeletonsTest, ShadowIsNeverHiddenNorFaded) {
    // Samples every 0.02 s, and the loop bound runs one step past the end, so the held final frame
    // is also checked. For example, a 0.5 s animation is sampled at 0, 0.02, … up to about 0.52,
    // allowing for float accumulation.
    constexpr float kStep = 0.02f;
    forEachButtonAtRest([&](const ButtonInfo&, SkeletonAnimation* node) {
        const skSkeletonData* data = node->getSkeleton()->data;
        const skSlot* shadow = node->findSlot("shadow");
        ASSERT_NE(shadow, nullptr);
        for (int i = 0; i < data->animationsCount; ++i) {
            const skAnimation* animation = data->animations[i];
            for (float time = 0.0f; time <= animation->duration + kStep; time += kStep) {
                applyAt(node, animation, time);
                // An ASSERT here stops this button at its first hidden frame rather than reporting
                // every later sample.
                ASSERT_NE(shadow->attachment, nullptr) << animation->name << " at " << time;
                EXPECT_EQ(shadow->a, 1.0f) << animation->name << " at " << time;
                EXPECT_EQ(shadow->bone->worldX, 0.0f) << animation->name << " at " << time;
                EXPECT_EQ(shadow->bone->worldScaleX, 1.0f) << animation->name << " at " << time;
            }
        }
    });
}

// Pause-menu and game-over buttons hold the last frame of "shot"; the others return to the idle.
TEST_F(ButtonSkeletonsTest, ShotStartsAndEndsInTheRestPose) {
    // Each button gets two nodes: rest stays at time 0 as the reference, while node plays "shot".
    for (const ButtonInfo& button : buttonSkeletons()) {
        SCOPED_TRACE(button.file);
        SkeletonAnimation* rest = atRest(button);
        SkeletonAnimation* node = atRest(button);
        ASSERT_NE(rest, nullptr);
        ASSERT_NE(node, nullptr);
        // Shot partway through the idle loop, and held past its end.
        node->update(0.7f);
        node->setAnimation(0, "shot", false);
        node->update(0.0f);
        expectRestShown(node->getSkeleton(), rest->getSkeleton());
        // 0.6 s plus 0.5 s puts the node 1.1 s into "shot", past the 1.0 s longest window, and a
        // non-looping track holds the last frame. That frame must equal the whole rest pose,
        // hidden slots included.
        node->update(0.6f);
        node->update(0.5f);
        expectSamePose(node->getSkeleton(), rest->getSkeleton());
    }
}

TEST_F(ButtonSkeletonsTest, PulseLeavesNothingBehindWhenTheIdleReturns) {
    // Counts buttons whose file requires "pulse". The final check for exactly one keeps the test
    // from passing with nothing checked, and catches a second pulsing button.
    int pulsing = 0;
    for (const ButtonInfo& button : buttonSkeletons()) {
        const std::vector<std::string> names = requiredAnimations(fileOf(button));
        if (std::find(names.begin(), names.end(), "pulse") == names.end()) {
            continue;
        }
        SCOPED_TRACE(button.file);
        ++pulsing;
        SkeletonAnimation* rest = atRest(button);
        SkeletonAnimation* node = atRest(button);
        ASSERT_NE(node, nullptr);
        // 0.2 s into "pulse", switch back to the idle. A zero update must then reset everything
        // the pulse moved, recoloured or swapped, or the pose differs from rest.
        node->setAnimation(0, "pulse", true);
        node->update(0.2f);
        node->setAnimation(0, std::string(button.idleAnimation), true);
        node->update(0.0f);
        expectSamePose(node->getSkeleton(), rest->getSkeleton());
    }
    EXPECT_EQ(pulsing, 1);
}

TEST_F(ButtonSkeletonsTest, BoxAtRestIsTheSameCentredSquareForEveryButton) {
    forEachButtonAtRest([&](const ButtonInfo&, SkeletonAnimation* node) {
        const Rect box = node->getBoundingBox();
        // Every button's box at rest must be within 1 unit of the same side, centred on the anchor
        // within 1 unit, so screens can lay out any button by one size.
        EXPECT_NEAR(box.size.width, kButtonTargetSide, 1.0f);
        EXPECT_NEAR(box.size.height, kButtonTargetSide, 1.0f);
        EXPECT_NEAR(box.getMidX(), 0.0f, 1.0f);
        EXPECT_NEAR(box.getMidY(), 0.0f, 1.0f);
    });
}

TEST_F(ButtonSkeletonsTest, IdleLoopBarelyChangesTheBox) {
    constexpr float kStep = 0.05f;
    forEachButtonAtRest([&](const ButtonInfo& button, SkeletonAnimation* node) {
        const Rect rest = node->getBoundingBox();
        const skAnimation* idle = skSkeletonData_findAnimation(node->getSkeleton()->data,
                                                               std::string(button.idleAnimation).c_str());
        ASSERT_NE(idle, nullptr);
        // Samples the idle every 0.05 s. Size may stray 10% from the rest box: a rest width of W
        // allows 0.9W to 1.1W. The centre may stray 10 units from the anchor.
        for (float time = 0.0f; time <= idle->duration; time += kStep) {
            applyAt(node, idle, time);
            const Rect box = node->getBoundingBox();
            EXPECT_NEAR(box.size.width, rest.size.width, 0.1f * rest.size.width) << time;
            EXPECT_NEAR(box.size.height, rest.size.height, 0.1f * rest.size.height) << time;
            EXPECT_NEAR(box.getMidX(), 0.0f, 10.0f) << time;
            EXPECT_NEAR(box.getMidY(), 0.0f, 10.0f) << time;
        }
    });
}

// Drawn at rest in the middle of the window, the disc's ring shows the button's shot colour and its
// face is light.
TEST_F(ButtonSkeletonsTest, RendersTheRingInTheShotColourAroundALightFace) {
    const int centre = test::kHeadlessGLWidth / 2;
    forEachButtonAtRest([&](const ButtonInfo& button, SkeletonAnimation* node) {
        const ButtonLook* look = findButtonLook(button.idleAnimation);
        ASSERT_NE(look, nullptr);
        // The node's anchor goes to (centre, centre) in window pixels, and the sampled points are
        // offsets from it.
        node->setPosition(static_cast<float>(centre), static_cast<float>(centre));
        show(node);
        const Color4B ring = test::readPixel(centre + 87, centre + 18);
        // shotColour is packed as 0xRRGGBB: shifting by 16 and masking gives red, by 8 gives
        // green, and no shift gives blue. For example, 0x336699 gives 51, 102, 153. Each channel
        // may differ by up to 24.
        EXPECT_NEAR(ring.r, (look->shotColour >> 16) & 0xFF, 24);
        EXPECT_NEAR(ring.g, (look->shotColour >> 8) & 0xFF, 24);
        EXPECT_NEAR(ring.b, look->shotColour & 0xFF, 24);
        const Color4B face = test::readPixel(centre - 70, centre);
        // Requiring the smallest channel to exceed 200 makes all three channels light, so a face
        // bright only in one colour fails.
        EXPECT_GT(std::min({face.r, face.g, face.b}), 200);
    });
}

// The record the game sizes the buttons' words by: every word, under its region's path, its capitals
// no taller than the region that holds them, its strokes and the room of a third of its capitals it
// keeps from the band's ends; the "new" badge's word; and the credits picture's smallest lettering.
TEST_F(ButtonSkeletonsTest, RecordsEveryWordWithItsSizes) {
    // The record file is looked up through these folders, in this order.
    FileUtils::getInstance()->setSearchPaths({"json", "common", "hd"});
    const ValueMap record = FileUtils::getInstance()->getValueMapFromFile(std::string(kPaintedWordsFile));
    // Counts buttons that carry a word. The last check uses this count to prove the record has
    // nothing beyond these words, the badge and the credits.
    std::size_t words = 0;
    forEachButtonAtRest([&](const ButtonInfo& button, SkeletonAnimation* node) {
        const ButtonLook* look = findButtonLook(button.idleAnimation);
        ASSERT_NE(look, nullptr);
        const skSlot* slot = node->findSlot(std::string(kButtonWordSlot));
        // A button without a word must not have a word slot at all. The return moves on to the
        // next button.
        if (look->word.empty()) {
            EXPECT_EQ(slot, nullptr);
            return;
        }
        ++words;
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(slot->attachment, nullptr);
        ASSERT_EQ(slot->attachment->type, SK_ATTACHMENT_REGION);
        const auto* region = reinterpret_cast<const skRegionAttachment*>(slot->attachment);
        // The record is keyed by the word region's path, the same string the game finds the
        // picture by.
        const auto entry = record.find(region->path);
        ASSERT_NE(entry, record.end()) << region->path;
        ASSERT_EQ(entry->second.getType(), Value::Type::MAP);
        const ValueMap& word = entry->second.asValueMap();
        // Each of the five keys must appear exactly once before any is read with at, which would
        // otherwise throw.
        for (const std::string_view key : {kPaintedWordKey, kPaintedWordCapitalsKey, kPaintedWordStrokeKey,
                                           kPaintedWordEndRoomKey, kPaintedWordPictureHeightKey}) {
            ASSERT_EQ(word.count(std::string(key)), 1u) << key;
        }
        EXPECT_EQ(word.at(std::string(kPaintedWordKey)).asString(), look->word);
        const float capitals = word.at(std::string(kPaintedWordCapitalsKey)).asFloat();
        EXPECT_GT(capitals, 0.0f);
        // Capitals are strictly shorter than the region that holds them.
        EXPECT_LT(capitals, region->height);
        // A stroke thicker than a tenth of the capitals: capitals of 40 need a stroke above 4.
        EXPECT_GT(word.at(std::string(kPaintedWordStrokeKey)).asFloat(), 0.1f * capitals);
        // End room of at least a third of the capitals, with 0.01 of slack for float rounding:
        // capitals of 30 need at least 9.99.
        EXPECT_GE(word.at(std::string(kPaintedWordEndRoomKey)).asFloat(), capitals / 3 - 0.01f);
        EXPECT_FLOAT_EQ(word.at(std::string(kPaintedWordPictureHeightKey)).asFloat(), region->height);
    });
    // The badge entry is keyed by its frame name and must hold the values the generator returns,
    // so the record and the art agree.
    const BadgeWord badge = newTagWord();
    ASSERT_EQ(record.count(std::string(badge.frame)), 1u);
    const ValueMap& word = record.at(std::string(badge.frame)).asValueMap();
    EXPECT_EQ(word.at(std::string(kPaintedWordKey)).asString(), badge.word);
    EXPECT_FLOAT_EQ(word.at(std::string(kPaintedWordCapitalsKey)).asFloat(), badge.sizes.capHeight);
    EXPECT_FLOAT_EQ(word.at(std::string(kPaintedWordPictureHeightKey)).asFloat(), badge.pictureHeight);
    // The end-room rule is checked on the generator's own sizes, not read back from the record.
    EXPECT_GE(badge.sizes.endRoom, badge.sizes.capHeight / 3);
    const CreditsWord credits = creditsSmallestWord();
    ASSERT_EQ(record.count(std::string(kCreditsPicture)), 1u);
    const ValueMap& lettering = record.at(std::string(kCreditsPicture)).asValueMap();
    EXPECT_EQ(lettering.at(std::string(kPaintedWordKey)).asString(), credits.word);
    EXPECT_FLOAT_EQ(lettering.at(std::string(kPaintedWordCapitalsKey)).asFloat(), credits.sizes.capHeight);
    EXPECT_FLOAT_EQ(lettering.at(std::string(kPaintedWordPictureHeightKey)).asFloat(), credits.pictureHeight);
    EXPECT_GE(credits.sizes.endRoom, credits.sizes.capHeight / 3);
    EXPECT_GT(credits.sizes.strokeWidth, 0.1f * credits.sizes.capHeight);
    // One entry per word button plus the badge and the credits: 20 word buttons mean 22 entries.
    // Any stale or duplicated key changes the size.
    EXPECT_EQ(record.size(), words + 2);
}

TEST_F(ButtonSkeletonsTest, GeneratesTheSameBytesEveryRun) {
    expectSameBytesAgain();
}

} // namespace
} // namespace kovra::assetgen
