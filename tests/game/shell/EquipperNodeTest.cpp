// Dressing a figure: every (category, index) pair on the figure's slots, checked against the asset
// generator's own table of outfits; the weapon poses; the whole outfit; every figure file offering
// what dressing needs; and a figure that lacks an attachment.
#include "game/shell/EquipperNode.h"
#include "engine/platform/FileUtils.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Attachment.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Slot.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DressingTables.h"
#include "game/shell/ItemCatalogue.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/assetgen/AssetManifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using skel::SkeletonAnimation;
using Equip = void (*)(int, SkeletonAnimation*);

// Gives the name of the attachment in the slot, or an empty string both when the figure has no
// such slot and when the slot is empty, so tests compare either case with "".
std::string attachmentIn(const SkeletonAnimation* figure, const std::string& slot) {
    const skSlot* found = figure->findSlot(slot);
    return found != nullptr && found->attachment != nullptr ? found->attachment->name : "";
}

// Reads track 0 only: the name of the animation playing there, or "" when nothing is set.
std::string currentPose(const SkeletonAnimation* figure) {
    const skTrackEntry* entry = figure->getCurrent(0);
    return entry != nullptr ? entry->animation->name : "";
}

// Launches the game before each test so that the app's skeleton data is loaded when figure() asks
// for it.
class DressingTest : public GameTest {
protected:
    void SetUp() override { game.launch(); }

    // Builds a fresh node from the app's skeleton data for the file. EXPECT rather than ASSERT is
    // used because gtest's ASSERT macros only work in functions returning void, so each caller
    // asserts on the result itself.
    SkeletonAnimation* figure(const std::string& file = "wirebodyPistols.json") {
        SkeletonAnimation* node = SkeletonAnimation::createWithData(game.app().getSkeletonData(file));
        EXPECT_NE(node, nullptr) << file;
        return node;
    }
};

// ---- Every index of every outfit category ----

struct CategoryCase {
    assetgen::OutfitCategory outfit;
    ItemCategory category;
    // A plain function pointer of type Equip, (index, figure), so each static EquipperNode::equip…
    // function can be passed in the table below.
    Equip equip;
};

// Searches the generator's table for the category; a missing one throws, and gtest reports the
// uncaught exception as a failure of the test.
const assetgen::OutfitCategoryInfo& generated(assetgen::OutfitCategory category) {
    for (const assetgen::OutfitCategoryInfo& info : assetgen::outfitCategories()) {
        if (info.category == category) {
            return info;
        }
    }
    throw std::logic_error("no such outfit category");
}

// What the slots hold after the index: the generator's row of the index, of 0 above the table.
std::pair<std::string, std::string> expectedPieces(const assetgen::OutfitCategoryInfo& info, int index) {
    // For example, a table of 5 rows gives highest 4: index 3 reads row 3, and index 6 reads row
    // 0. Negative indices must not reach this function, so the caller skips them first.
    const int highest = static_cast<int>(info.items.size()) - 1;
    const assetgen::OutfitItem& item = info.items[static_cast<std::size_t>(index > highest ? 0 : index)];
    // Without a back slot of its own the category's back column is unused.
    return {std::string(item.attachment), std::string(item.backAttachment)};
}

class DressingEveryIndex : public DressingTest, public testing::WithParamInterface<CategoryCase> {};

// Drives one category from two below its range to two above it, and checks each result against the
// generator's table rather than against literals.
TEST_P(DressingEveryIndex, EachIndexDressesItsSlotsAndANegativeOneChangesNothing) {
    const CategoryCase& c = GetParam();
    const assetgen::OutfitCategoryInfo& info = generated(c.outfit);
    const int highest = categoryInfo(c.category)->highestIndex;
    // Ties the catalogue to the generator: without one row per index, expectedPieces would read
    // past the table or leave indices unchecked.
    ASSERT_EQ(static_cast<int>(info.items.size()), highest + 1) << "every catalogue index has a row";
    SkeletonAnimation* body = figure();
    ASSERT_NE(body, nullptr);
    const std::string slot(info.slot);
    const std::string backSlot(info.backSlot);
    // With highestIndex 9 this runs from -2 to 11: two negatives, every valid index, and two above
    // the range that must fall back to row 0.
    for (int index = -2; index <= highest + 2; ++index) {
        SCOPED_TRACE("index " + std::to_string(index));
        // A known outfit first, so that an index that changes nothing shows it.
        c.equip(1, body);
        const std::string before = attachmentIn(body, slot);
        // An empty back slot name means the category has no back slot, so the back slot is neither
        // read nor checked.
        const std::string beforeBack = backSlot.empty() ? "" : attachmentIn(body, backSlot);
        c.equip(index, body);
        // A negative index must leave both slots exactly as the index 1 outfit above left them.
        if (index < 0) {
            EXPECT_EQ(attachmentIn(body, slot), before);
            if (!backSlot.empty()) {
                EXPECT_EQ(attachmentIn(body, backSlot), beforeBack);
            }
            continue;
        }
        const auto [front, back] = expectedPieces(info, index);
        EXPECT_EQ(attachmentIn(body, slot), front);
        if (!backSlot.empty()) {
            EXPECT_EQ(attachmentIn(body, backSlot), back);
        }
    }
    // A figure that has every piece should dress without a single log line from EquipperNode
    // across all the indices tried.
    EXPECT_EQ(game.logs().count("EquipperNode"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Categories, DressingEveryIndex,
    testing::Values(
        CategoryCase{assetgen::OutfitCategory::Hats, ItemCategory::Hats, &EquipperNode::equipHat},
        CategoryCase{assetgen::OutfitCategory::Hair, ItemCategory::Hair, &EquipperNode::equipHair},
        CategoryCase{assetgen::OutfitCategory::Face, ItemCategory::Faces, &EquipperNode::equipFace},
        CategoryCase{assetgen::OutfitCategory::Glasses, ItemCategory::Glasses, &EquipperNode::equipGlasses},
        CategoryCase{assetgen::OutfitCategory::Torso, ItemCategory::Torso, &EquipperNode::equipTorso},
        CategoryCase{assetgen::OutfitCategory::Shoes, ItemCategory::Shoes, &EquipperNode::equipShoes}),
    [](const testing::TestParamInfo<CategoryCase>& info) {
        // gtest needs a unique, identifier-safe name for each instance, so the name is built from
        // the numeric value of the catalogue category.
        return "category" + std::to_string(static_cast<int>(info.param.category));
    });

// ---- The rules the tables carry, spelled out ----

TEST_F(DressingTest, TorsoPiecesGoFrontAndBackAndTheRestIsCleared) {
    SkeletonAnimation* body = figure();
    ASSERT_NE(body, nullptr);
    struct Case {
        int index;
        const char* front;
        const char* back;
    };
    // Each step follows one that filled the slot it must clear. After 10 fills both slots, 0 must
    // empty them. Index 1 sets only the back and index 3 only the front, so 3 also has to clear
    // the back that 1 left.
    for (const Case& c : std::vector<Case>{{10, "TORSOsheriffFront", "TORSOsheriffBack"},
                                           {0, "", ""},
                                           {1, "", "TORSOangelWings"},
                                           {3, "TORSOclock", ""},
                                           {2, "TORSObandolierFront", "TORSObandolierBack"}}) {
        EquipperNode::equipTorso(c.index, body);
        EXPECT_EQ(attachmentIn(body, "torso front"), c.front) << c.index;
        EXPECT_EQ(attachmentIn(body, "torso back"), c.back) << c.index;
    }
}

TEST_F(DressingTest, GlassesAndShoesAreNeverClearedAndOutOfRangeMeansTheDefault) {
    SkeletonAnimation* body = figure();
    ASSERT_NE(body, nullptr);
    EquipperNode::equipGlasses(10, body);
    EquipperNode::equipShoes(6, body);
    // Index 6 puts the same shoe on the right foot as well.
    EXPECT_EQ(attachmentIn(body, "right foot"), "SHOESmonsterGreen");
    EquipperNode::equipGlasses(0, body);
    EquipperNode::equipShoes(0, body);
    // Index 0 restores the figure's own default attachments instead of emptying the slots. Both
    // feet take the same "leftFoot" attachment.
    EXPECT_EQ(attachmentIn(body, "glasses"), "GLASSESwirebody");
    EXPECT_EQ(attachmentIn(body, "left foot"), "leftFoot");
    EXPECT_EQ(attachmentIn(body, "right foot"), "leftFoot");
    // The hat and hair are filled first, so the empty result of the out-of-range indices that
    // follow is visible.
    EquipperNode::equipHat(4, body);
    EquipperNode::equipHair(1, body);
    EquipperNode::equipHat(16, body);
    EquipperNode::equipHair(13, body);
    EXPECT_EQ(attachmentIn(body, "hat"), "");
    EXPECT_EQ(attachmentIn(body, "hair"), "");
}

TEST_F(DressingTest, WeaponIndicesSetTheirReadyPoseAndFiveOrSixLeaveItRunning) {
    SkeletonAnimation* body = figure();
    ASSERT_NE(body, nullptr);
    struct Case {
        int index;
        const char* pose;
    };
    // Indices 0 to 4 each set a pose. Indices 5, 6 and -1 leave readyUzi from index 4 running.
    // Indices 7 and 99 fall back to "ready", and 3 after 7 shows that a pose can be set again
    // after that fallback.
    for (const Case& c : std::vector<Case>{{0, "ready"},
                                           {1, "readyPaintball"},
                                           {2, "readyShotgun"},
                                           {3, "readyLazorz"},
                                           {4, "readyUzi"},
                                           {5, "readyUzi"},
                                           {6, "readyUzi"},
                                           {-1, "readyUzi"},
                                           {7, "ready"},
                                           {3, "readyLazorz"},
                                           {99, "ready"}}) {
        EquipperNode::equipWeapon(c.index, body);
        EXPECT_EQ(currentPose(body), c.pose) << c.index;
        ASSERT_NE(body->getCurrent(0), nullptr);
        // Every ready pose, including one that was left running, must be set to loop.
        EXPECT_TRUE(body->getCurrent(0)->loop) << c.index;
    }
}

TEST_F(DressingTest, TheWholeOutfitIsDressedWithItsPose) {
    SkeletonAnimation* body = figure();
    ASSERT_NE(body, nullptr);
    // Seven indices cover the pose and all six outfit categories; the checks below give the pose
    // and the pieces each one is expected to produce.
    EquipperNode::equipAll({6, 1, 17, 4, 14, 10, 2}, body);
    EXPECT_EQ(currentPose(body), "readyShotgun");
    EXPECT_EQ(attachmentIn(body, "hat"), "HATcowboy");
    EXPECT_EQ(attachmentIn(body, "hair"), "HAIRhighfade");
    EXPECT_EQ(attachmentIn(body, "face"), "FACEdapper");
    EXPECT_EQ(attachmentIn(body, "glasses"), "GLASSESaviators");
    EXPECT_EQ(attachmentIn(body, "torso front"), "TORSOsheriffFront");
    EXPECT_EQ(attachmentIn(body, "torso back"), "TORSOsheriffBack");
    EXPECT_EQ(attachmentIn(body, "left foot"), "SHOESmonsterGreen");
    EXPECT_EQ(attachmentIn(body, "right foot"), "SHOESmonsterGreen");
    // The pose's first frame leaves the outfit as it was dressed.
    game.runNode(body);
    game.step();
    EXPECT_EQ(attachmentIn(body, "hat"), "HATcowboy");
    EXPECT_EQ(attachmentIn(body, "torso back"), "TORSOsheriffBack");
}

TEST_F(DressingTest, ANullFigureIsRefused) {
    EquipperNode::equipAll({}, nullptr);
    // Even with an empty list, a null figure is refused seven times, once for each entry of a full
    // outfit like the one above, and each refusal is logged.
    EXPECT_EQ(game.logs().count("no figure to dress"), 7);
    // Refusing a null figure must not stop the node itself from being created.
    ASSERT_NE(EquipperNode::create(), nullptr);
}

// ---- The figure files ----

TEST_F(DressingTest, EveryFigureFileOffersEverySlotAttachmentAndPose) {
    // Pairs each slot with its catalogue attachments from DressingTables; both feet are checked
    // against the same list of shoes.
    const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> bySlot{
        {kHatSlot, {kHatAttachments.begin(), kHatAttachments.end()}},
        {kHairSlot, {kHairAttachments.begin(), kHairAttachments.end()}},
        {kFaceSlot, {kFaceAttachments.begin(), kFaceAttachments.end()}},
        {kGlassesSlot, {kGlassesAttachments.begin(), kGlassesAttachments.end()}},
        {kLeftFootSlot, {kShoeAttachments.begin(), kShoeAttachments.end()}},
        {kRightFootSlot, {kShoeAttachments.begin(), kShoeAttachments.end()}},
    };
    for (const char* file : {"wirebodyPistols.json", "wirebodyPaintball.json", "wirebodyShotgun.json",
                             "wirebodyLazorz.json", "wirebodyUzi.json"}) {
        SCOPED_TRACE(file);
        SkeletonAnimation* body = figure(file);
        ASSERT_NE(body, nullptr);
        for (const auto& [slot, attachments] : bySlot) {
            ASSERT_NE(body->findSlot(std::string(slot)), nullptr) << slot;
            for (const std::string_view attachment : attachments) {
                // Empty names stand for an empty slot in the tables, so there is nothing to look
                // up for them.
                if (!attachment.empty()) {
                    EXPECT_NE(body->getAttachment(std::string(slot), std::string(attachment)), nullptr)
                        << slot << " " << attachment;
                }
            }
        }
        // Each torso row is split into its front and back pieces, and each piece is checked in its
        // own slot.
        for (const TorsoAttachments& pieces : kTorsoAttachments) {
            for (const auto& [slot, attachment] :
                 {std::pair{kTorsoFrontSlot, pieces.front}, std::pair{kTorsoBackSlot, pieces.back}}) {
                if (!attachment.empty()) {
                    EXPECT_NE(body->getAttachment(std::string(slot), std::string(attachment)), nullptr)
                        << slot << " " << attachment;
                }
            }
        }
        // Poses are looked up in the shared skeleton data rather than on the node.
        const skSkeletonData* data = game.app().getSkeletonData(file);
        for (const std::string_view pose : kWeaponReadyPoses) {
            EXPECT_NE(skSkeletonData_findAnimation(data, std::string(pose).c_str()), nullptr) << pose;
        }
    }
}

// A figure whose skin lacks an item: the slot keeps what it held and the refusal is logged.
TEST_F(DressingTest, AnAttachmentTheFigureLacksIsRefusedAndTheSlotKept) {
    TemporaryFolder folder("kovra-figure");
    // A figure with a single hat slot whose skin holds only HATcrown. The folder is added to the
    // search paths with a trailing slash so that the file name alone resolves.
    std::ofstream(folder.path() / "crownOnly.json")
        << R"({"skeleton":{"hash":"test","skel":"2.1"},"bones":[{"name":"root"}],)"
        << R"("slots":[{"name":"hat","bone":"root"}],)"
        << R"("skins":{"default":{"hat":{"HATcrown":{"path":"outfit/HATcrown","width":73,"height":54}}}},)"
        << R"("animations":{"ready":{}}})";
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    paths.push_back(folder.path().string() + "/");
    FileUtils::getInstance()->setSearchPaths(paths);
    SkeletonAnimation* body = figure("crownOnly.json");
    ASSERT_NE(body, nullptr);
    EquipperNode::equipHat(4, body);
    EXPECT_EQ(attachmentIn(body, "hat"), "HATcrown");
    // Index 5 names a hat this skin lacks, so the crown stays and one refusal naming the missing
    // piece is logged.
    EquipperNode::equipHat(5, body);
    EXPECT_EQ(attachmentIn(body, "hat"), "HATcrown");
    EXPECT_EQ(game.logs().count("no attachment HATdemonHorns in slot hat"), 1);
    // A slot the figure lacks: set logged, cleared quietly; nothing else changes.
    EquipperNode::equipShoes(3, body);
    EquipperNode::equipTorso(0, body);
    // Shoes on a figure without foot slots log the left foot; clearing the torso, whose slots are
    // also missing, logs nothing.
    EXPECT_EQ(game.logs().count("in slot left foot"), 1);
    EXPECT_EQ(attachmentIn(body, "hat"), "HATcrown");
}

} // namespace
} // namespace kovra::test
