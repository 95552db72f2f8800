// The art chosen for a frame: resolution folders, scales, screen class and flags, row by row.
#include "game/shell/ResolutionChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: a frame size passed to chooseResolution, then every field the returned
// choice must carry for it, each checked on its own below.
struct Case {
    float width;
    float height;
    std::vector<std::string> folders;
    // The two scales are compared with EXPECT_FLOAT_EQ, which allows a few units in the last
    // place, so a rounded literal such as 1.1764705f still matches.
    float contentScale;
    float resourceScale;
    int screenClass;
    bool isIpad;
    bool isSixPlus;
    // Compared as an exact string, so the newlines around the iPad-HD banner must match too.
    std::string banner;
};

TEST(ResolutionChoice, EachFrameTakesItsRow) {
    // The rows at 480x320 and 480x321 fix the edge: one more pixel of height moves the frame from
    // "sd" at 0.25 to "hd" at 0.5.
    const Case cases[] = {
        {1024, 768, {"ipad", "hd"}, 1.0f, 0.5f, kScreenClassHd, true, false, "HD"},
        {2048, 1536, {"ipadhd"}, 1.0f, 1.0f, kScreenClassIpadHd, true, false, "\niPad-HD\n"},
        {2208, 1242, {"sixplus"}, 0.75f, 0.75f, kScreenClassSixPlus, false, true, "6 Plus"},
        {1334, 750, {"hd"}, 1.1764705f, 0.5f, kScreenClassHd, false, false, "HD"},
        {1136, 640, {"hd"}, 1.0f, 0.5f, kScreenClassHd, false, false, "HD"},
        {480, 320, {"sd"}, 1.0f, 0.25f, kScreenClassSd, false, false, "SD"},
        {480, 321, {"hd"}, 1.0f, 0.5f, kScreenClassHd, false, false, "HD"},
        {240, 160, {"sd"}, 1.0f, 0.25f, kScreenClassSd, false, false, "SD"},
        // The width rule holds whatever the height.
        {1334, 1536, {"ipadhd"}, 1.1764705f, 1.0f, kScreenClassIpadHd, true, false, "\niPad-HD\n"},
    };
    for (const Case& c : cases) {
        // All rows share one test, and EXPECT failures do not stop the loop, so each failure is
        // labelled with its frame, such as "480x321".
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const ResolutionChoice choice = chooseResolution(c.width, c.height);
        EXPECT_EQ(choice.folders, c.folders);
        EXPECT_FLOAT_EQ(choice.contentScale, c.contentScale);
        EXPECT_FLOAT_EQ(choice.resourceScale, c.resourceScale);
        EXPECT_EQ(choice.screenClass, c.screenClass);
        EXPECT_EQ(choice.isIpad, c.isIpad);
        EXPECT_EQ(choice.isSixPlus, c.isSixPlus);
        EXPECT_EQ(choice.banner, c.banner);
    }
}

TEST(ResolutionChoice, SearchPathsAreTheCommonFoldersThenTheChosenOnes) {
    const std::vector<std::string> expected{"json", "common",    "Defaults", "music",
                                            "sfx",  "particles", "ipad",     "hd"};
    // EXPECT_EQ on vectors checks order too: the six common folders in fixed order, then
    // 1024x768's chosen "ipad" and "hd".
    EXPECT_EQ(searchPathsFor(chooseResolution(1024, 768)), expected);
}

} // namespace
