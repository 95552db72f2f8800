// The outfit art: a store icon for every row of every category and an attachment for every outfit
// slot, worn through the engine's skeleton reader on the figure's anchor bones to see where each
// one sits, and the same pixels on every run.
#include "tools/assetgen/OutfitArt.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/FigureGeometry.h"
#include "tools/assetgen/SkeletonDef.h"
#include "tools/assetgen/SpriteSheetWriter.h"

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/Slot.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra::assetgen {
namespace {

using figure::kHeadRadius;

// Every icon canvas must be exactly this square, and the ink checks scale from it: the larger side
// of the drawing must reach 120 * 3 / 4 = 90 pixels.
constexpr int kIconSide = 120;
// Outlines grow outwards from the shapes by this much at figure scale.
constexpr float kOutline = 4.0f;

// The figure's anchor bone of each outfit slot (the right foot's bone mirrors its images).
struct SlotAnchor {
    // Name of the outfit slot the attachment is worn in.
    std::string_view slot;
    // Bone name and position the slot hangs from.
    figure::Anchor anchor;
    // Horizontal scale of that bone; -1 mirrors every image worn on it.
    float scaleX;
};

// Hats, hair and face all use the head bone, so several entries share one bone; torso front and
// back both hang on the chest; the two shoe slots use the left and right foot, with the right one
// mirrored. The switch has no default, so a category it does not name contributes no entry.
std::vector<SlotAnchor> slotAnchors() {
    std::vector<SlotAnchor> anchors;
    for (const OutfitCategoryInfo& category : outfitCategories()) {
        switch (category.category) {
        case OutfitCategory::Hats:
        case OutfitCategory::Hair:
        case OutfitCategory::Face:
            anchors.push_back({category.slot, figure::kHead, 1.0f});
            break;
        case OutfitCategory::Glasses:
            anchors.push_back({category.slot, figure::kGlasses, 1.0f});
            break;
        case OutfitCategory::Torso:
            anchors.push_back({category.slot, figure::kChest, 1.0f});
            anchors.push_back({category.backSlot, figure::kChest, 1.0f});
            break;
        case OutfitCategory::Shoes:
            anchors.push_back({category.slot, figure::kLeftFoot, 1.0f});
            anchors.push_back({category.backSlot, figure::kRightFoot, -1.0f});
            break;
        }
    }
    return anchors;
}

// Returns an empty view when no category matches; back selects backSlot, which slotAnchors only
// fills in for torso and shoes.
std::string_view slotOf(OutfitCategory wanted, bool back = false) {
    for (const OutfitCategoryInfo& category : outfitCategories()) {
        if (category.category == wanted) {
            return back ? category.backSlot : category.slot;
        }
    }
    return {};
}

// The anchor bones alone, each carrying its slot and every outfit attachment of that slot.
SkeletonDef anchorSkeleton(const std::vector<OutfitRegion>& regions) {
    SkeletonDef def;
    BoneDef root;
    root.name = "root";
    // Bones hang from a root at the origin, so each anchor's world position equals its x and y.
    def.addBone(root);
    for (const SlotAnchor& slot : slotAnchors()) {
        BoneDef bone;
        bone.name = std::string(slot.anchor.bone);
        bone.parent = root.name;
        bone.x = slot.anchor.x;
        bone.y = slot.anchor.y;
        bone.scaleX = slot.scaleX;
        // A shared bone is added only once, so the first entry's scaleX is the one kept; its slots
        // still get their own SlotDef below.
        if (def.findBone(bone.name) == nullptr) {
            def.addBone(bone);
        }
        SlotDef worn;
        worn.name = std::string(slot.slot);
        worn.bone = bone.name;
        def.addSlot(worn);
    }
    for (const OutfitRegion& region : regions) {
        // Each region goes into its slot by slot name; this needs the slots added above.
        def.addRegion(std::string(region.slot), region.region);
    }
    return def;
}

// A box in skeleton space, y up.
struct WorldBox {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;

    float width() const { return right - left; }
    float height() const { return top - bottom; }
    float centreX() const { return (left + right) * 0.5f; }
    float centreY() const { return (bottom + top) * 0.5f; }
};

// Generated once for the suite: the icons, the attachments, their atlas written where the engine
// reads it, and a skeleton of the anchor bones wearing them.
class OutfitArtTest : public test::SceneFixture {
protected:
    static void SetUpTestSuite() {
        s_icons = new RegionSet;
        s_atlas = new RegionSet;
        test::LogCapture log;
        addOutfitIcons(*s_icons);
        s_regions = new std::vector<OutfitRegion>(addOutfitRegions(*s_atlas));
        // Lines are read right after generation, so anything logged while writing the atlas or
        // building the JSON is not counted.
        s_complaints = new std::vector<std::string>(log.lines());
        s_assets = new test::TempAssetRoot("kovra-outfit-art");
        AssetWriter writer(s_assets->path());
        // Success is kept so that every test's SetUp can stop early if the atlas was never
        // written.
        s_written = writeSkeletonAtlas(writer, *s_atlas, "s1");
        // The anchor skeleton is kept as JSON text and parsed again in every test's SetUp.
        s_json = new std::string(anchorSkeleton(*s_regions).toJson(200.0f, 460.0f));
    }

    static void TearDownTestSuite() {
        delete s_json;
        delete s_complaints;
        delete s_assets;
        delete s_regions;
        delete s_atlas;
        delete s_icons;
    }

    void SetUp() override {
        ASSERT_TRUE(s_written);
        SceneFixture::SetUp();
        // The atlas is read back from the hd folder of the temporary root, where
        // writeSkeletonAtlas put it.
        _atlas = skAtlas_createFromFile(s_assets->fullPath("hd/s1.atlas").c_str(), nullptr);
        ASSERT_NE(_atlas, nullptr);
        skSkeletonJson* json = skSkeletonJson_create(_atlas);
        _data = skSkeletonJson_readSkeletonData(json, s_json->c_str());
        // The error text is copied before the reader is disposed, since it belongs to the reader.
        const std::string error = json->error != nullptr ? json->error : "";
        skSkeletonJson_dispose(json);
        ASSERT_NE(_data, nullptr) << error;
        // Each test gets a fresh skeleton, so attachments set in one test do not carry over to the
        // next.
        _skeleton = skSkeleton_create(_data);
    }

    void TearDown() override {
        // Each handle is checked because an ASSERT in SetUp can return before the later ones are
        // created.
        if (_skeleton != nullptr) {
            skSkeleton_dispose(_skeleton);
        }
        if (_data != nullptr) {
            skSkeletonData_dispose(_data);
        }
        if (_atlas != nullptr) {
            skAtlas_dispose(_atlas);
        }
        SceneFixture::TearDown();
    }

    // Where the attachment lands when the slot wears it, through the engine's own placement.
    std::optional<WorldBox> worn(std::string_view slot, const std::string& attachment) {
        const std::string slotName(slot);
        // A zero result means the slot or attachment name is unknown, and the lookup gives
        // nothing.
        if (skSkeleton_setAttachment(_skeleton, slotName.c_str(), attachment.c_str()) == 0) {
            return std::nullopt;
        }
        // World transforms are updated before the corners are computed, so the bone's anchor
        // position and scale are applied.
        skSkeleton_updateWorldTransform(_skeleton);
        const skSlot* worn = skSkeleton_findSlot(_skeleton, slotName.c_str());
        // Only region attachments are measured, because the corners come from casting to a region
        // attachment.
        if (worn == nullptr || worn->attachment == nullptr ||
            worn->attachment->type != SK_ATTACHMENT_REGION) {
            return std::nullopt;
        }
        float corners[8];
        skRegionAttachment_computeWorldVertices(reinterpret_cast<const skRegionAttachment*>(worn->attachment),
                                                worn->bone, corners);
        // The box starts at the first corner and grows over all four (x, y) pairs; corners (0,0),
        // (10,0), (10,20), (0,20) give left 0, right 10, bottom 0, top 20.
        WorldBox box{corners[0], corners[1], corners[0], corners[1]};
        for (int i = 0; i < 8; i += 2) {
            box.left = std::min(box.left, corners[i]);
            box.right = std::max(box.right, corners[i]);
            box.bottom = std::min(box.bottom, corners[i + 1]);
            box.top = std::max(box.top, corners[i + 1]);
        }
        return box;
    }

    // Every attachment of the slot with where it lands.
    std::vector<std::pair<std::string, WorldBox>> wornOn(std::string_view slot) {
        std::vector<std::pair<std::string, WorldBox>> boxes;
        for (const OutfitRegion& region : *s_regions) {
            if (region.slot != slot) {
                continue;
            }
            const std::optional<WorldBox> box = worn(slot, region.region.name);
            EXPECT_TRUE(box.has_value()) << region.region.name;
            if (box) {
                boxes.emplace_back(region.region.name, *box);
            }
        }
        EXPECT_FALSE(boxes.empty()) << slot;
        return boxes;
    }

    static RegionSet* s_icons;
    static RegionSet* s_atlas;
    static std::vector<OutfitRegion>* s_regions;
    static test::TempAssetRoot* s_assets;
    static std::string* s_json;
    static std::vector<std::string>* s_complaints; // logged while generating
    static bool s_written;

    skAtlas* _atlas = nullptr;
    skSkeletonData* _data = nullptr;
    skSkeleton* _skeleton = nullptr;
};

RegionSet* OutfitArtTest::s_icons = nullptr;
RegionSet* OutfitArtTest::s_atlas = nullptr;
std::vector<OutfitRegion>* OutfitArtTest::s_regions = nullptr;
test::TempAssetRoot* OutfitArtTest::s_assets = nullptr;
std::string* OutfitArtTest::s_json = nullptr;
std::vector<std::string>* OutfitArtTest::s_complaints = nullptr;
bool OutfitArtTest::s_written = false;

// Returns the first entry with that name, or null; the pointer points into the vector, which must
// outlive it.
const Bitmap* find(const std::vector<RegionSet::Entry>& entries, std::string_view name) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [name](const RegionSet::Entry& entry) { return entry.name == name; });
    return found == entries.end() ? nullptr : &found->master;
}

// ---- Icons -------------------------------------------------------------------------------------

TEST_F(OutfitArtTest, EveryRowHasOneIconDrawnLargeOnItsCanvas) {
    const std::vector<RegionSet::Entry> entries = s_icons->entries();
    std::size_t rows = 0;
    for (const OutfitCategoryInfo& category : outfitCategories()) {
        for (const OutfitItem& item : category.items) {
            SCOPED_TRACE(item.iconFrame);
            ++rows;
            // Exactly one entry per icon frame, so no two rows share a frame name.
            EXPECT_EQ(
                std::count_if(entries.begin(), entries.end(),
                              [&](const RegionSet::Entry& entry) { return entry.name == item.iconFrame; }),
                1);
            const Bitmap* icon = find(entries, item.iconFrame);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->width(), kIconSide);
            EXPECT_EQ(icon->height(), kIconSide);
            // Large, whole (clear of the edges) and transparent around the drawing.
            const Bitmap::Bounds ink = icon->opaqueBounds();
            EXPECT_GE(std::max(ink.width, ink.height), kIconSide * 3 / 4);
            // Strict bounds leave at least one transparent pixel on every side of the drawing.
            EXPECT_GT(ink.x, 0);
            EXPECT_GT(ink.y, 0);
            EXPECT_LT(ink.x + ink.width, kIconSide);
            EXPECT_LT(ink.y + ink.height, kIconSide);
            EXPECT_EQ(icon->colourAt(0, 0).a, 0.0f);
        }
    }
    // The row count is pinned, and the next line also rules out icons that belong to no row.
    EXPECT_EQ(rows, 94u);
    EXPECT_EQ(entries.size(), rows);
}

// Icons are compared only within one category, and only for rows whose front or back attachment
// differs; rows wearing the same things may share a picture.
TEST_F(OutfitArtTest, RowsShowingDifferentThingsHaveDifferentIcons) {
    const std::vector<RegionSet::Entry> entries = s_icons->entries();
    for (const OutfitCategoryInfo& category : outfitCategories()) {
        std::vector<std::vector<uint8_t>> pixels;
        for (const OutfitItem& item : category.items) {
            const Bitmap* icon = find(entries, item.iconFrame);
            ASSERT_NE(icon, nullptr) << item.iconFrame;
            // Straight RGBA8 bytes are compared, so two icons count as equal only when every pixel
            // matches.
            pixels.push_back(icon->toStraightRgba8());
        }
        for (std::size_t a = 0; a < category.items.size(); ++a) {
            for (std::size_t b = a + 1; b < category.items.size(); ++b) {
                const OutfitItem& first = category.items[a];
                const OutfitItem& second = category.items[b];
                if (first.attachment != second.attachment || first.backAttachment != second.backAttachment) {
                    EXPECT_NE(pixels[a], pixels[b]) << first.iconFrame << " " << second.iconFrame;
                }
            }
        }
    }
}

// ---- Attachments -------------------------------------------------------------------------------

// Every drawing is found and fits the canvas it is measured on.
TEST_F(OutfitArtTest, GeneratingComplainsOfNothing) {
    // Any line logged while the icons and attachments were generated fails this test.
    EXPECT_EQ(*s_complaints, std::vector<std::string>{});
}

// For every slot and attachment pair there must be exactly one region: path "outfit/<name>",
// unrotated, and sized like the atlas image found under that path. Both totals are pinned.
TEST_F(OutfitArtTest, EverySlotOffersEveryAttachmentAsARegionOfItsOwnSize) {
    std::size_t expected = 0;
    const std::vector<RegionSet::Entry> entries = s_atlas->entries();
    for (const auto& bySlot : outfitAttachmentsBySlot()) {
        const std::string_view slot = bySlot.first;
        for (std::string_view attachment : bySlot.second) {
            SCOPED_TRACE(std::string(slot) + " " + std::string(attachment));
            ++expected;
            const auto isThisOne = [&](const OutfitRegion& r) {
                return r.slot == slot && r.region.name == attachment;
            };
            ASSERT_EQ(std::count_if(s_regions->begin(), s_regions->end(), isThisOne), 1);
            const OutfitRegion& region = *std::find_if(s_regions->begin(), s_regions->end(), isThisOne);
            EXPECT_EQ(region.region.path, "outfit/" + std::string(attachment));
            EXPECT_EQ(region.region.rotation, 0.0f);
            // The image is looked up by path, not by region name, because right-foot regions reuse
            // the left foot's image.
            const Bitmap* image = find(entries, region.region.path);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(region.region.width, static_cast<float>(image->width()));
            EXPECT_EQ(region.region.height, static_cast<float>(image->height()));
        }
    }
    EXPECT_EQ(expected, 108u);
    EXPECT_EQ(s_regions->size(), expected);
}

TEST_F(OutfitArtTest, TheRightFootWearsTheLeftFootsRegions) {
    const std::string_view left = slotOf(OutfitCategory::Shoes);
    const std::string_view right = slotOf(OutfitCategory::Shoes, true);
    std::size_t pairs = 0;
    for (const OutfitRegion& worn : *s_regions) {
        if (worn.slot != right) {
            continue;
        }
        SCOPED_TRACE(worn.region.name);
        const auto mate = std::find_if(s_regions->begin(), s_regions->end(), [&](const OutfitRegion& region) {
            return region.slot == left && region.region.name == worn.region.name;
        });
        ASSERT_NE(mate, s_regions->end());
        EXPECT_EQ(worn.region.path, mate->region.path);
        EXPECT_EQ(worn.region.x, mate->region.x);
        EXPECT_EQ(worn.region.y, mate->region.y);
        ++pairs;
    }
    EXPECT_EQ(pairs, 16u);
    // The atlas holds one image per region except the right-foot ones; with 108 regions and 16
    // pairs that is 92 images.
    EXPECT_EQ(s_atlas->entries().size(), s_regions->size() - pairs);
}

TEST_F(OutfitArtTest, EveryAttachmentLoadsThroughTheAtlas) {
    // Any line the engine logs while resolving the attachments fails the test.
    test::LogCapture log;
    for (const OutfitRegion& region : *s_regions) {
        SCOPED_TRACE(std::string(region.slot) + " " + region.region.name);
        const std::optional<WorldBox> box = worn(region.slot, region.region.name);
        ASSERT_TRUE(box.has_value());
        // The box is built with min and max, so the right foot's -1 scale leaves the width equal
        // to the region's.
        EXPECT_NEAR(box->width(), region.region.width, 0.01f);
        EXPECT_NEAR(box->height(), region.region.height, 0.01f);
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

// ---- Placement on the figure -------------------------------------------------------------------

TEST_F(OutfitArtTest, HatsAndHairSitOnTopOfTheHead) {
    // The head's top is its centre height plus its radius; each piece must be wider than the head
    // but no more than one and a half head widths.
    const float headTop = figure::kHead.y + kHeadRadius;
    for (OutfitCategory category : {OutfitCategory::Hats, OutfitCategory::Hair}) {
        for (const auto& [name, box] : wornOn(slotOf(category))) {
            SCOPED_TRACE(name);
            EXPECT_GT(box.width(), 2.0f * kHeadRadius);
            EXPECT_LE(box.width(), 3.0f * kHeadRadius);
            // A cap's peak may turn to the side; a fringe around a bald top stops short of it.
            EXPECT_NEAR(box.centreX(), figure::kHead.x, 0.5f * kHeadRadius);
            // Each piece must straddle a line a quarter radius below the head's top.
            EXPECT_GT(box.top, headTop - 0.25f * kHeadRadius);
            EXPECT_LT(box.bottom, headTop - 0.25f * kHeadRadius);
            // Clear of the eyes' centres: a hat or a cut never hides the face.
            EXPECT_GT(box.bottom, figure::kHead.y - kHeadRadius);
        }
    }
}

// A face piece is centred on the head within one unit, sits mostly below the eye line, may rise at
// most outline plus 2 above it, and straddles the mouth.
TEST_F(OutfitArtTest, FacePiecesCoverTheMouthBelowTheEyes) {
    for (const auto& [name, box] : wornOn(slotOf(OutfitCategory::Face))) {
        SCOPED_TRACE(name);
        EXPECT_LT(box.centreY(), figure::kGlasses.y);
        EXPECT_LE(box.top, figure::kGlasses.y + kOutline + 2.0f);
        EXPECT_GT(box.top, figure::kMouthY);
        EXPECT_LT(box.bottom, figure::kMouthY);
        EXPECT_NEAR(box.centreX(), figure::kHead.x, 1.0f);
    }
}

TEST_F(OutfitArtTest, GlassesSpanBothEyesOnTheEyeLine) {
    for (const auto& [name, box] : wornOn(slotOf(OutfitCategory::Glasses))) {
        SCOPED_TRACE(name);
        EXPECT_GT(box.top, figure::kGlasses.y);
        EXPECT_LT(box.bottom, figure::kGlasses.y);
        // Reaching past half a radius on both sides of the glasses anchor covers both eyes; the
        // width cap allows two radii, the outline on each side and 12 more.
        EXPECT_LT(box.left, figure::kGlasses.x - 0.5f * kHeadRadius);
        EXPECT_GT(box.right, figure::kGlasses.x + 0.5f * kHeadRadius);
        EXPECT_LE(box.width(), 2.0f * kHeadRadius + 2.0f * kOutline + 12.0f);
    }
}

TEST_F(OutfitArtTest, TorsoPiecesHangOnTheChestAndGarmentsCoverIt) {
    const float halfWidth = figure::kTorsoWidth * 0.5f;
    const float halfHeight = figure::kTorsoHeight * 0.5f;
    // Only these names must cover the whole torso rectangle; other torso pieces only have to hang
    // on the chest below the neck limit.
    const std::array<std::string_view, 7> garments{
        "TORSOformal",     "TORSOsheriffFront", "TORSOsingletBlue", "TORSOsingletGrey",
        "TORSOchestplate", "TORSOwifebeater",   "TORSOtactical"};
    for (bool back : {false, true}) {
        for (const auto& [name, box] : wornOn(slotOf(OutfitCategory::Torso, back))) {
            SCOPED_TRACE(name);
            EXPECT_NEAR(box.centreX(), figure::kChest.x, 4.0f);
            EXPECT_GE(box.top, figure::kChest.y);
            EXPECT_LE(box.bottom, figure::kChest.y);
            EXPECT_LE(box.top, figure::kNeckY + 2.0f * kHeadRadius);
            if (std::find(garments.begin(), garments.end(), name) == garments.end()) {
                continue;
            }
            EXPECT_LE(box.left, figure::kChest.x - halfWidth);
            EXPECT_GE(box.right, figure::kChest.x + halfWidth);
            EXPECT_GE(box.top, figure::kChest.y + halfHeight);
            EXPECT_LE(box.bottom, figure::kChest.y - halfHeight);
            EXPECT_LE(box.width(), 1.5f * figure::kTorsoWidth);
        }
    }
}

TEST_F(OutfitArtTest, ShoesStandOnTheGroundAtFootSizeMirroredOnTheRight) {
    const std::vector<std::pair<std::string, WorldBox>> left = wornOn(slotOf(OutfitCategory::Shoes));
    const std::vector<std::pair<std::string, WorldBox>> right = wornOn(slotOf(OutfitCategory::Shoes, true));
    // Both lists follow s_regions order, so index i pairs the same attachment on each foot, as the
    // name check below confirms.
    ASSERT_EQ(left.size(), right.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        const auto& [name, box] = left[i];
        SCOPED_TRACE(name);
        // Shoes stand on the ground, with room for the outline plus half a unit.
        EXPECT_NEAR(box.bottom, figure::kGroundY, kOutline + 0.5f);
        EXPECT_GE(box.width(), 0.8f * figure::kFootLength);
        EXPECT_LE(box.width(), 1.6f * figure::kFootLength);
        EXPECT_GE(box.height(), 0.8f * figure::kFootHeight);
        EXPECT_LE(box.height(), 3.0f * figure::kFootHeight);
        EXPECT_LT(box.left, figure::kLeftFoot.x - 0.4f * figure::kFootLength);
        EXPECT_EQ(right[i].first, name);
        // The right box must be the left box reflected across x = 0; a left shoe spanning 10 to 40
        // needs a right shoe spanning -40 to -10.
        EXPECT_NEAR(right[i].second.left, -box.right, 0.01f);
        EXPECT_NEAR(right[i].second.right, -box.left, 0.01f);
        EXPECT_NEAR(right[i].second.bottom, box.bottom, 0.01f);
    }
}

// ---- Determinism -------------------------------------------------------------------------------

// The attachments run every drawing the icons do.
TEST_F(OutfitArtTest, EveryRunDrawsTheSamePixels) {
    // Generates again into a fresh set and compares entry by entry in order, so names, their
    // order, every pixel and each region's position must all repeat.
    RegionSet atlas;
    const std::vector<OutfitRegion> regions = addOutfitRegions(atlas);
    const std::vector<RegionSet::Entry> again = atlas.entries();
    const std::vector<RegionSet::Entry> first = s_atlas->entries();
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i].name);
        EXPECT_EQ(again[i].name, first[i].name);
        EXPECT_EQ(again[i].master.toStraightRgba8(), first[i].master.toStraightRgba8());
    }
    ASSERT_EQ(regions.size(), s_regions->size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(regions[i].region.x, (*s_regions)[i].region.x);
        EXPECT_EQ(regions[i].region.y, (*s_regions)[i].region.y);
    }
}

} // namespace
} // namespace kovra::assetgen
