// The dressing page: in the game's own run and in the picture the program saves with --screenshot,
// each dressed slot draws pixels where the bare figure, beside it, has none.
#include "app/native/DressingDemoScene.h"
#include "engine/skeleton/Attachment.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/Slot.h"
#include "tests/app/native/ProgramRun.h"
#include "tests/support/DecodedFile.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using PixelAt = std::function<Color4B(Vec2)>;

// Two pixels are told apart by more than the rounding of blending.
bool differs(Color4B a, Color4B b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
}

// One dressed slot of the page, where it is drawn, and where the bare figure stands beside it.
struct Probe {
    std::string name;
    Rect box;    // the slot's region in the dressed figure, design points
    Vec2 toBare; // from the dressed figure to the bare one
};

// Every dressed slot of every cell, taken from a page the game drew.
std::vector<Probe> probesOf(const DressingDemoScene& page) {
    std::vector<Probe> probes;
    const std::vector<DressingCell>& cells = dressingCells();
    const Vec2 bare = page.figures().at(0)->getPosition();
    for (std::size_t cell = 1; cell < cells.size(); ++cell) {
        for (const std::string_view slot : cells[cell].dressedSlots) {
            probes.push_back({std::string(cells[cell].caption) + " / " + std::string(slot),
                              page.slotBox(cell, slot), bare - page.figures().at(cell)->getPosition()});
        }
    }
    return probes;
}

// The share of the slot's box, in whole points, where the dressed figure differs from the bare one.
float dressedShare(const Probe& probe, const PixelAt& pixel) {
    int points = 0;
    int dressed = 0;
    for (float y = std::floor(probe.box.getMinY()) + 0.5f; y < probe.box.getMaxY(); y += 1.0f) {
        for (float x = std::floor(probe.box.getMinX()) + 0.5f; x < probe.box.getMaxX(); x += 1.0f) {
            ++points;
            dressed += differs(pixel({x, y}), pixel(Vec2(x, y) + probe.toBare)) ? 1 : 0;
        }
    }
    return points > 0 ? static_cast<float>(dressed) / static_cast<float>(points) : 0.0f;
}

// A slot's piece may hide behind others (a vest's back behind its front) but never wholly.
constexpr float kLeastDressedShare = 0.15f;

class DressingDemoTest : public ProgramRunTest {
protected:
    // The page as the game draws it after a second, and its probes.
    std::vector<Probe> drawPage() {
        game.launch();
        page = DressingDemoScene::create();
        EXPECT_NE(page, nullptr);
        game.runNode(page);
        game.advance(0.5f);
        return probesOf(*page);
    }

    GameHarness game{kFrameHd};
    DressingDemoScene* page = nullptr;
};

TEST_F(DressingDemoTest, EachFigureWearsItsCellsOutfit) {
    drawPage();
    ASSERT_EQ(page->figures().size(), dressingCells().size());
    const auto wears = [this](std::size_t cell, const char* slot) {
        const skSlot* found = page->figures()[cell]->findSlot(slot);
        return found != nullptr && found->attachment != nullptr ? std::string(found->attachment->name) : "";
    };
    EXPECT_EQ(wears(0, "hat"), "");
    EXPECT_EQ(wears(0, "glasses"), "GLASSESwirebody");
    EXPECT_EQ(wears(1, "hat"), "HATcrown");
    EXPECT_EQ(wears(2, "hair"), "HAIRafro");
    EXPECT_EQ(wears(3, "face"), "FACElongGreen");
    EXPECT_EQ(wears(4, "glasses"), "GLASSESaviators");
    EXPECT_EQ(wears(5, "torso front"), "TORSOformal");
    EXPECT_EQ(wears(6, "torso back"), "TORSOangelWings");
    EXPECT_EQ(wears(7, "torso back"), "TORSOsheriffBack");
    EXPECT_EQ(wears(8, "right foot"), "SHOESmonsterGreen");
    EXPECT_EQ(wears(9, "hat"), "HATtopHat");
    EXPECT_EQ(game.logs().count("EquipperNode"), 0);
}

TEST_F(DressingDemoTest, EachDressedSlotDrawsWhereTheBareFigureHasNothing) {
    const std::vector<Probe> probes = drawPage();
    ASSERT_EQ(probes.size(), 18u);
    const PixelAt drawn = [this](Vec2 point) {
        return game.pixel(point);
    };
    for (const Probe& probe : probes) {
        ASSERT_GT(probe.box.size.width * probe.box.size.height, 20.0f) << probe.name;
        EXPECT_GE(dressedShare(probe, drawn), kLeastDressedShare) << probe.name;
    }
}

// The program's own picture, saved by --screenshot, shows the same.
TEST_F(DressingDemoTest, TheProgramsScreenshotShowsEveryDressedSlot) {
    const std::vector<Probe> probes = drawPage();
    const fs::path picture = folder / "dressing.png";
    const ProgramRun result = run("dressing", {"--demo-game", "dressing", "--fixed-dt", "--frames", "30",
                                               "--screenshot", picture.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string bytes = readAll(picture);
    const DecodedFile image = decodeFile(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(image.ok);
    ASSERT_EQ(image.width, kFrameHd.width);
    ASSERT_EQ(image.height, kFrameHd.height);
    const std::size_t channels = image.pixels.size() / (static_cast<std::size_t>(image.width) * image.height);
    ASSERT_GE(channels, 3u);
    const PixelAt saved = [&image, channels](Vec2 point) {
        const int x = std::clamp(static_cast<int>(point.x), 0, image.width - 1);
        const int row = image.height - 1 - std::clamp(static_cast<int>(point.y), 0, image.height - 1);
        const unsigned char* p = &image.pixels[(static_cast<std::size_t>(row) * image.width + x) * channels];
        return Color4B(p[0], p[1], p[2], 255);
    };
    for (const Probe& probe : probes) {
        EXPECT_GE(dressedShare(probe, saved), kLeastDressedShare) << probe.name;
    }
}

} // namespace
} // namespace kovra::test
