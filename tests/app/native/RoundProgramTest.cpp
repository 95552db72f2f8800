// A round through the real program: --demo-game round with a touches file on the fixed step plays
// to its end, and the same seed and touches give the same round twice.
#include "tests/app/native/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

using namespace kovra::test;
namespace fs = std::filesystem;

// Taps on the six panels in turn, one every 12 frames, from the first wave on; then nothing, so the
// next enemy out gets its shot off.
std::string panelTaps() {
    const int xs[] = {227, 227, 227, 909, 909, 909};
    const int ys[] = {533, 320, 107, 533, 320, 107};
    std::ostringstream taps;
    taps << "kovra-touches 1\n";
    for (int i = 0; i < 12; ++i) {
        const int frame = 130 + 12 * i;
        const int panel = i % 6;
        taps << frame << " down 0 " << xs[panel] << ' ' << ys[panel] << '\n';
        taps << frame + 1 << " up 0 " << xs[panel] << ' ' << ys[panel] << '\n';
    }
    return taps.str();
}

TEST_F(ProgramRunTest, ARoundPlaysToItsEndTheSameWayTwice) {
    const fs::path taps = write("round-taps.txt", panelTaps());
    std::string lines[2];
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ProgramRun result =
            run("round" + std::to_string(attempt), {"--demo-game", "round:shotgun", "--fixed-dt", "--seed",
                                                    "7", "--touches", taps.string(), "--frames", "800"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        lines[attempt] = roundOverLine(result.output);
        ASSERT_FALSE(lines[attempt].empty()) << result.output;
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[0].find("in Shotgun"), std::string::npos) << lines[0];
}

} // namespace
