// Packing named images onto pages: nothing overlaps, nothing is lost, the same order gives the
// same pages, and what cannot fit is refused.
#include "tools/assetgen/RegionSet.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace kovra::assetgen {
namespace {

Bitmap solid(int width, int height, uint32_t colour) {
    Bitmap bitmap(width, height);
    bitmap.clear(Rgba::hex(colour));
    return bitmap;
}

// Regions overlap only on the same page and when their ranges intersect on both axes. The
// comparisons are strict, so rectangles that merely touch at an edge do not count.
bool overlap(const PlacedRegion& a, const PlacedRegion& b) {
    return a.page == b.page && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

void addMixed(RegionSet& set) {
    // The sizes range from a large 1000 by 880 image to a tiny 17 by 9 one. Each region gets a
    // distinct multiple of one colour, so a misplaced copy would show the wrong colour.
    const std::vector<std::pair<int, int>> sizes{{120, 120},  {300, 24}, {64, 200},
                                                 {1000, 880}, {17, 9},   {96, 96}};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        set.add("region" + std::to_string(i), solid(sizes[i].first, sizes[i].second, 0x102030u * (i + 1)));
    }
}

TEST(RegionSetTest, PacksEveryRegionApartOnPowerOfTwoPages) {
    RegionSet set;
    addMixed(set);
    for (const float scale : {1.0f, 0.75f, 0.5f, 0.25f}) {
        SCOPED_TRACE(scale);
        // At every scale, all six regions must fit on a single 2048 page.
        const auto packed = set.pack(scale, 2048, 1);
        ASSERT_TRUE(packed.has_value());
        ASSERT_EQ(packed->regions.size(), 6u);
        const Bitmap& page = packed->pages.front();
        // Subtracting one from a power of two sets all its lower bits, so w & (w-1) is zero for
        // powers of two. For example, 1024 & 1023 = 0, while 1000 & 999 is not zero.
        EXPECT_EQ(page.width() & (page.width() - 1), 0);
        EXPECT_EQ(page.height() & (page.height() - 1), 0);
        const auto entries = set.entries();
        for (std::size_t i = 0; i < packed->regions.size(); ++i) {
            const PlacedRegion& region = packed->regions[i];
            // Placed regions come back in the same order as the set's entries.
            EXPECT_EQ(region.name, entries[i].name);
            EXPECT_EQ(region.width, scaledSide(entries[i].master.width(), scale));
            EXPECT_EQ(region.height, scaledSide(entries[i].master.height(), scale));
            EXPECT_LE(region.x + region.width, page.width());
            EXPECT_LE(region.y + region.height, page.height());
            // The colour at a region's centre matching its master shows that the pixels were
            // copied to the recorded place.
            EXPECT_NEAR(page.colourAt(region.x + region.width / 2, region.y + region.height / 2).r,
                        entries[i].master.colourAt(0, 0).r, 0.01f);
            for (std::size_t j = i + 1; j < packed->regions.size(); ++j) {
                EXPECT_FALSE(overlap(region, packed->regions[j]))
                    << region.name << " " << packed->regions[j].name;
            }
        }
    }
}

TEST(RegionSetTest, SpillsOntoFurtherPagesOnlyWhenAllowed) {
    RegionSet set;
    for (int i = 0; i < 6; ++i) {
        set.add("big" + std::to_string(i), solid(200, 200, 0xFFFFFF));
    }
    // A 512 page holds at most four 200 by 200 regions in a 2 by 2 grid, so six regions need a
    // second page. With a one-page limit the pack is refused.
    const auto many = set.pack(1.0f, 512, 4);
    ASSERT_TRUE(many.has_value());
    EXPECT_GT(many->pages.size(), 1u);
    for (const PlacedRegion& region : many->regions) {
        EXPECT_LT(region.page, static_cast<int>(many->pages.size()));
    }
    test::LogCapture capture;
    EXPECT_FALSE(set.pack(1.0f, 512, 1).has_value());
    EXPECT_FALSE(set.pack(1.0f, 128, 8).has_value()); // one region is larger than a page
}

TEST(RegionSetTest, RefusesDuplicatesAndEmptyImages) {
    test::LogCapture capture;
    RegionSet set;
    EXPECT_TRUE(set.add("a", solid(4, 4, 0)));
    EXPECT_FALSE(set.add("a", solid(4, 4, 0)));
    EXPECT_FALSE(set.add("b", Bitmap()));
    EXPECT_TRUE(set.contains("a"));
    EXPECT_FALSE(set.contains("b"));
    // The duplicate name and the empty image are each refused with exactly one log line.
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST(RegionSetTest, SameSetGivesTheSamePages) {
    RegionSet one;
    RegionSet other;
    addMixed(one);
    addMixed(other);
    const auto first = one.pack(0.5f, 2048, 1);
    const auto second = other.pack(0.5f, 2048, 1);
    ASSERT_TRUE(first && second);
    // Two sets built separately in the same order must encode to identical PNG bytes.
    EXPECT_EQ(first->pages.front().encodePng(), second->pages.front().encodePng());
}

} // namespace
} // namespace kovra::assetgen
