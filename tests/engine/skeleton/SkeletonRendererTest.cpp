// skel::SkeletonRenderer: what reaches the screen and in how many draw calls, colours and blending,
// attachments larger than the scratch buffers, geometry that cannot be drawn, files that are missing,
// bounding boxes, the skeleton's conveniences and the clock.
#include "engine/skeleton/SkeletonRenderer.h"

#include "engine/renderer/Renderer.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Slot.h"
#include "tests/engine/skeleton/SkeletonNodeFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kovra {
namespace {

using skel::SkeletonRenderer;

using test::kBlack;
using test::kGreen;
using test::kRed;

// The root carries "body" (a 40 × 40 region, red or green); "arm" at (60, 0) carries "hand" (a
// 20 × 20 green region). The skin "alt" shows the green picture under the name "red".
const char* const kFigureJson = R"({
 "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 60, "length": 20}],
 "slots": [{"name": "body", "bone": "root", "attachment": "red"},
           {"name": "hand", "bone": "arm", "attachment": "green"}],
 "skins": {
  "default": {"body": {"red": {"width": 40, "height": 40}, "green": {"width": 40, "height": 40}},
              "hand": {"green": {"width": 20, "height": 20}}},
  "alt": {"body": {"red": {"path": "green", "width": 40, "height": 40}}}
 }
})";

// A skeleton whose only bone carries the given slots and default skin.
std::string skeletonJson(const std::string& slots, const std::string& skin) {
    return R"({"bones": [{"name": "root"}], "slots": [)" + slots + R"(], "skins": {"default": {)" + skin +
           "}}}";
}

// A strip of count vertices (count / 2 columns 0.1 apart, rows at y = 0 and 40) over the red region,
// and its triangles.
std::string stripMesh(int count) {
    std::string vertices, uvs, triangles;
    const int columns = count / 2;
    for (int column = 0; column < columns; ++column) {
        const std::string x = std::to_string(column * 0.1);
        // Clear of the region's edges, where filtering would take in the neighbour.
        const std::string u = std::to_string(0.1 + 0.8 * column / (columns - 1));
        vertices += (column ? "," : "") + x + ",0," + x + ",40";
        uvs += (column ? "," : "") + u + ",0.9," + u + ",0.1";
        if (column + 1 < columns) {
            const int a = column * 2;
            triangles += (column ? "," : "") + std::to_string(a) + "," + std::to_string(a + 1) + "," +
                         std::to_string(a + 2) + "," + std::to_string(a + 1) + "," + std::to_string(a + 3) +
                         "," + std::to_string(a + 2);
        }
    }
    return R"({"type": "mesh", "path": "red", "vertices": [)" + vertices + R"(], "uvs": [)" + uvs +
           R"(], "triangles": [)" + triangles + "]}";
}

class SkeletonRendererTest : public test::SkeletonNodeFixture {
protected:
    // A node over the JSON text, at (100, 100), with its world transforms computed.
    SkeletonRenderer* make(const std::string& json) {
        write("figure.json", json);
        SkeletonRenderer* node = SkeletonRenderer::createWithFile("figure.json", "figure.atlas");
        if (node) {
            node->setPosition(100, 100);
            node->updateWorldTransform();
        }
        return node;
    }

    Renderer* renderer() const { return director->getRenderer(); }
};

// ---- Drawing --------------------------------------------------------------------------------

TEST_F(SkeletonRendererTest, RegionsReachTheirPixelsInOneDrawCall) {
    SkeletonRenderer* node = make(kFigureJson);
    ASSERT_NE(node, nullptr);
    show(node);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    EXPECT_EQ(renderer()->getDrawnVertices(), 8);
    EXPECT_EQ(test::readPixel(100, 100), kRed);
    EXPECT_EQ(test::readPixel(83, 117), kRed);
    EXPECT_EQ(test::readPixel(160, 100), kGreen); // the hand, 60 along the root
    EXPECT_EQ(test::readPixel(130, 100), kBlack);
    EXPECT_EQ(test::readPixel(100, 125), kBlack);
    EXPECT_EQ(test::readPixel(175, 100), kBlack);
}

TEST_F(SkeletonRendererTest, EachNodeDrawsInOneCallOfItsOwn) {
    SkeletonRenderer* first = make(kFigureJson);
    ASSERT_NE(first, nullptr);
    Scene* scene = Scene::create();
    for (int i = 0; i < 3; ++i) {
        SkeletonRenderer* node = SkeletonRenderer::createWithData(first->getSkeleton()->data);
        ASSERT_NE(node, nullptr);
        node->setPosition(60.0f * static_cast<float>(i), 40.0f);
        scene->addChild(node);
    }
    scene->addChild(first);
    runAndDraw(scene);
    EXPECT_EQ(renderer()->getDrawnBatches(), 4);
}

// Every change between normal and additive slots flushes the batch; the first slot always sets the
// blend function.
TEST_F(SkeletonRendererTest, AdditiveSlotsSwitchTheBlendFunction) {
    struct Case {
        std::vector<bool> additive;
        ssize_t drawCalls;
    };
    const std::vector<Case> cases = {
        {{false, false, false}, 1},
        {{true}, 1},
        {{true, true, false}, 2},
        {{false, true, false, true}, 4},
    };
    for (const Case& row : cases) {
        std::string slots, skin;
        for (size_t i = 0; i < row.additive.size(); ++i) {
            const std::string name = "s" + std::to_string(i);
            slots += std::string(i ? "," : "") + R"({"name": ")" + name +
                     R"(", "bone": "root", "attachment": "red", "additive": )" +
                     (row.additive[i] ? "true" : "false") + "}";
            skin += std::string(i ? "," : "") + R"(")" + name + R"(": {"red": {"width": 10, "height": 10}})";
        }
        SCOPED_TRACE(slots);
        SkeletonRenderer* node = make(skeletonJson(slots, skin));
        ASSERT_NE(node, nullptr);
        show(node);
        EXPECT_EQ(renderer()->getDrawnBatches(), row.drawCalls);
        EXPECT_EQ(test::readPixel(100, 100), kRed);
    }
}

// Premultiplied: an attachment at half alpha draws (127, 127, 127, 127) times its texture, which
// over black is 127 red. Straight: (255, 255, 255, 127), which the premultiplied blend adds at full
// strength. Opacity 0 premultiplies everything to nothing.
TEST_F(SkeletonRendererTest, ColoursArePremultipliedOnTheCpu) {
    struct Case {
        const char* name;
        bool premultiplied;
        float attachmentAlpha;
        uint8_t opacity;
        int red;
    };
    const std::vector<Case> cases = {
        {"premultiplied half alpha", true, 0.5f, 255, 127},
        {"straight half alpha", false, 0.5f, 255, 255},
        {"premultiplied at opacity 0", true, 1.0f, 0, 0},
        {"premultiplied opaque", true, 1.0f, 255, 255},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SkeletonRenderer* node = make(kFigureJson);
        ASSERT_NE(node, nullptr);
        node->setOpacityModifyRGB(row.premultiplied);
        EXPECT_EQ(node->isOpacityModifyRGB(), row.premultiplied);
        node->setOpacity(row.opacity);
        reinterpret_cast<skRegionAttachment*>(node->getAttachment("body", "red"))->a = row.attachmentAlpha;
        show(node);
        const Color4B pixel = test::readPixel(100, 100);
        EXPECT_NEAR(pixel.r, row.red, 1);
        EXPECT_EQ(pixel.g, 0);
    }
}

// A mesh of 3000 vertices and 8994 indices: three times the scratch buffer and more than the batch
// holds at first. All of it is drawn, the far end included.
TEST_F(SkeletonRendererTest, LargeMeshDrawsAllItsVertices) {
    SkeletonRenderer* node = make(skeletonJson(R"({"name": "body", "bone": "root", "attachment": "strip"})",
                                               R"("body": {"strip": )" + stripMesh(3000) + "}"));
    ASSERT_NE(node, nullptr);
    node->setPosition(50, 100);
    show(node);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    EXPECT_EQ(renderer()->getDrawnVertices(), 3000);
    EXPECT_EQ(test::readPixel(55, 120), kRed);
    EXPECT_EQ(test::readPixel(195, 120), kRed); // beyond 1000 floats and 2000 vertices
    EXPECT_EQ(test::readPixel(205, 120), kBlack);
}

// The reader checks triangle indices but not that they come in threes, nor that a bounding box has
// whole points. Such an attachment is skipped (and reported once); the others still draw.
TEST_F(SkeletonRendererTest, UndrawableGeometryIsSkippedAndReportedOnce) {
    const std::string slots = R"({"name": "a", "bone": "root", "attachment": "red"},
                                 {"name": "b", "bone": "root", "attachment": "odd"},
                                 {"name": "c", "bone": "root", "attachment": "box"})";
    const std::string skin =
        R"("a": {"red": {"width": 10, "height": 10}},
           "b": {"odd": {"type": "mesh", "path": "green", "vertices": [0, 0, 40, 0, 40, 40],
                         "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2, 0]}},
           "c": {"box": {"type": "boundingbox", "vertices": [0, 0, 90, 0, 90]}})";
    test::LogCapture capture;
    SkeletonRenderer* node = make(skeletonJson(slots, skin));
    ASSERT_NE(node, nullptr);
    show(node);
    frame();
    EXPECT_EQ(capture.count("odd"), 1);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    EXPECT_EQ(test::readPixel(100, 100), kRed);
    EXPECT_EQ(test::readPixel(130, 120), kBlack); // where the mesh would be
    // The box covers the region and the mesh (-5 .. 40) but not the bounding box, which reaches 90.
    const Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.size.width, 45.0f);
    EXPECT_FLOAT_EQ(box.size.height, 45.0f);
}

// ---- Files ----------------------------------------------------------------------------------

TEST_F(SkeletonRendererTest, FilesThatCannotBeReadGiveNullWithOneLine) {
    write("figure.json", kFigureJson);
    write("broken.json", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "nobody"}]})");
    write("broken.atlas", "figure.png\nsize: 32,16\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: "
                          "none\nr\n rotate: false\n xy: 0, 0\n");
    struct Case {
        const char* json;
        const char* atlas;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"absent.json", "figure.atlas", "absent.json"},
        {"figure.json", "absent.atlas", "absent.atlas"},
        {"broken.json", "figure.atlas", "broken.json"},
        {"figure.json", "broken.atlas", "broken.atlas"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.named);
        test::LogCapture capture;
        EXPECT_EQ(SkeletonRenderer::createWithFile(row.json, row.atlas), nullptr);
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count(row.named), 1);
    }
    test::LogCapture capture;
    EXPECT_EQ(SkeletonRenderer::createWithData(nullptr), nullptr);
    EXPECT_EQ(capture.lines().size(), 1u);
}

// A file of the game's own that vanished while it ran (the skeleton or its atlas) is named as a broken
// install, in one line, once, though the node asks for it before reading it.
TEST_F(SkeletonRendererTest, AListedFileThatVanishedIsNamedAsABrokenInstall) {
    for (const char* vanished : {"figure.json", "figure.atlas"}) {
        SCOPED_TRACE(vanished);
        write("figure.json", kFigureJson);
        write("figure.atlas", test::kFigureAtlas);
        listInInstall({"figure.json", "figure.atlas", "figure.png"});
        remove(vanished);
        test::LogCapture capture;
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(SkeletonRenderer::createWithFile("figure.json", "figure.atlas"), nullptr);
        }
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"The game's own file " + assetRoot() + vanished +
                                                            " is missing; the install is broken\n"})
            << "one line names it";
        EXPECT_TRUE(FileUtils::brokenInstallNamed());
    }
}

TEST_F(SkeletonRendererTest, ScaleAppliesToTheFile) {
    write("figure.json", kFigureJson);
    SkeletonRenderer* node = SkeletonRenderer::createWithFile("figure.json", "figure.atlas", 0.5f);
    ASSERT_NE(node, nullptr);
    node->updateWorldTransform();
    EXPECT_FLOAT_EQ(node->findBone("arm")->worldX, 30.0f);
    EXPECT_FLOAT_EQ(node->getBoundingBox().size.width, 45.0f); // -10 .. 35
}

// ---- Bounding box ---------------------------------------------------------------------------

// Region corners in slot order, times the node's scale, plus its position; rotation and anchor are
// left out.
TEST_F(SkeletonRendererTest, BoundingBox) {
    struct Case {
        const char* name;
        std::string json;
        Vec2 position;
        float scale;
        Rect expected;
    };
    const std::string farLeft = skeletonJson(R"({"name": "s", "bone": "root", "attachment": "red"})",
                                             R"("s": {"red": {"x": -100, "width": 20, "height": 10}})");
    const std::vector<Case> cases = {
        {"figure", kFigureJson, Vec2(100, 100), 1.0f, Rect(80, 80, 90, 40)},
        {"figure scaled", kFigureJson, Vec2(0, 0), 2.0f, Rect(-40, -40, 180, 80)},
        {"all at negative x", farLeft, Vec2(0, 0), 1.0f, Rect(-110, -5, 20, 10)},
        {"nothing to measure", skeletonJson("", ""), Vec2(7, 9), 1.0f, Rect(7, 9, 0, 0)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SkeletonRenderer* node = make(row.json);
        ASSERT_NE(node, nullptr);
        node->setPosition(row.position);
        node->setScale(row.scale);
        node->setRotation(30.0f);
        const Rect box = node->getBoundingBox();
        EXPECT_FLOAT_EQ(box.origin.x, row.expected.origin.x);
        EXPECT_FLOAT_EQ(box.origin.y, row.expected.origin.y);
        EXPECT_FLOAT_EQ(box.size.width, row.expected.size.width);
        EXPECT_FLOAT_EQ(box.size.height, row.expected.size.height);
    }
}

// ---- The skeleton ---------------------------------------------------------------------------

TEST_F(SkeletonRendererTest, FindsBonesAndSlotsByExactName) {
    SkeletonRenderer* node = make(kFigureJson);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->findBone("arm"), node->getSkeleton()->bones[1]);
    EXPECT_EQ(node->findSlot("hand"), node->getSkeleton()->slots[1]);
    for (const char* unknown : {"", "Arm", "arm ", "nobody"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(node->findBone(unknown), nullptr);
        EXPECT_EQ(node->findSlot(unknown), nullptr);
    }
}

TEST_F(SkeletonRendererTest, SetAttachmentSwapsWhatIsDrawn) {
    SkeletonRenderer* node = make(kFigureJson);
    ASSERT_NE(node, nullptr);
    skSlot* body = node->findSlot("body");
    skAttachment* red = body->attachment;
    struct Case {
        const char* slot;
        const char* attachment;
    };
    for (const Case& refused :
         std::vector<Case>{{"body", ""}, {"body", "blue"}, {"nobody", "green"}, {"", "red"}}) {
        SCOPED_TRACE(std::string(refused.slot) + "/" + refused.attachment);
        EXPECT_FALSE(node->setAttachment(refused.slot, refused.attachment));
        EXPECT_EQ(body->attachment, red);
    }
    EXPECT_TRUE(node->setAttachment("body", "green"));
    EXPECT_EQ(body->attachment, node->getAttachment("body", "green"));
    show(node);
    EXPECT_EQ(test::readPixel(100, 100), kGreen);

    node->setSlotsToSetupPose();
    frame();
    EXPECT_EQ(test::readPixel(100, 100), kRed);
}

TEST_F(SkeletonRendererTest, SkinsAreSearchedBeforeTheDefault) {
    SkeletonRenderer* node = make(kFigureJson);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->setSkin("nope"));
    EXPECT_EQ(node->getSkeleton()->skin, nullptr);
    EXPECT_TRUE(node->setSkin("alt"));
    show(node);
    EXPECT_EQ(test::readPixel(100, 100), kGreen);
    EXPECT_TRUE(node->setSkin(""));
    frame();
    EXPECT_EQ(test::readPixel(100, 100), kRed);
}

TEST_F(SkeletonRendererTest, SetupPoseUndoesChanges) {
    SkeletonRenderer* node = make(kFigureJson);
    ASSERT_NE(node, nullptr);
    node->findBone("arm")->x = 5.0f;
    node->findSlot("body")->r = 0.0f;
    node->setBonesToSetupPose();
    EXPECT_FLOAT_EQ(node->findBone("arm")->x, 60.0f);
    EXPECT_FLOAT_EQ(node->findSlot("body")->r, 0.0f);
    node->findBone("arm")->x = 5.0f;
    node->setToSetupPose();
    EXPECT_FLOAT_EQ(node->findBone("arm")->x, 60.0f);
    EXPECT_FLOAT_EQ(node->findSlot("body")->r, 1.0f);
}

// The scheduler runs the node's update every frame; the time scale multiplies its delta.
TEST_F(SkeletonRendererTest, ClockFollowsTheTimeScale) {
    SkeletonRenderer* node = make(kFigureJson);
    ASSERT_NE(node, nullptr);
    show(node);
    const float start = node->getSkeleton()->time;
    frame();
    EXPECT_FLOAT_EQ(node->getSkeleton()->time - start, 0.25f);
    node->setTimeScale(2.0f);
    EXPECT_FLOAT_EQ(node->getTimeScale(), 2.0f);
    frame();
    EXPECT_FLOAT_EQ(node->getSkeleton()->time - start, 0.75f);
}

// Bones and slot outlines drawn on top, with immediate primitives.
TEST_F(SkeletonRendererTest, DebugDrawingGoesOnTop) {
    SkeletonRenderer* node = make(kFigureJson);
    ASSERT_NE(node, nullptr);
    node->setDebugBonesEnabled(true);
    node->setDebugSlotsEnabled(true);
    EXPECT_TRUE(node->getDebugBonesEnabled());
    EXPECT_TRUE(node->getDebugSlotsEnabled());
    show(node);
    EXPECT_GT(renderer()->getDrawnBatches(), 1);
    // The arm's bone runs from (160, 100) to (180, 100), past its 20-wide region.
    const Color4B above = test::readPixel(175, 100);
    const Color4B below = test::readPixel(175, 99);
    EXPECT_TRUE(above == kRed || below == kRed);
    EXPECT_EQ(test::readPixel(175, 110), kBlack);
}

} // namespace
} // namespace kovra
