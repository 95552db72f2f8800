// TextureAtlas: quad bookkeeping as a table of operations, refused indices, and drawing in one call
// with and without vertex-array objects, read back from the shared headless context.
#include "engine/renderer/TextureAtlas.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

// The atlas tests use the surface width for both sides of the pixel projection.
constexpr int kAtlasSide = test::kHeadlessGLWidth;
using test::kBlack;
using test::kWhite;

// A quad whose top-left x marks it in the bookkeeping tests.
V3F_C4B_T2F_Quad marked(float marker) {
    // Only the top-left x is set. markers reads that one field back, so order checks depend on no
    // other vertex data.
    V3F_C4B_T2F_Quad quad;
    quad.tl.vertices.x = marker;
    return quad;
}

// An axis-aligned quad in pixels of the surface, one colour.
V3F_C4B_T2F_Quad square(float x, float y, float side, Color4B colour) {
    V3F_C4B_T2F_Quad quad;
    // The four corners span x to x+side and y to y+side. For example, square(20, 0, 10, c) covers
    // x 20..30 and y 0..10, so pixel (25, 5) lies inside it.
    quad.tl = {Vec3(x, y + side, 0), colour, Tex2F(0, 0)};
    quad.bl = {Vec3(x, y, 0), colour, Tex2F(0, 1)};
    quad.tr = {Vec3(x + side, y + side, 0), colour, Tex2F(1, 0)};
    quad.br = {Vec3(x + side, y, 0), colour, Tex2F(1, 1)};
    return quad;
}

// Reads the top-left x of the first getTotalQuads quads, in order. Slots between the total and the
// capacity are never read.
std::vector<float> markers(TextureAtlas& atlas) {
    std::vector<float> found;
    for (ssize_t i = 0; i < atlas.getTotalQuads(); ++i) {
        found.push_back(atlas.getQuads()[i].tl.vertices.x);
    }
    return found;
}

// Appends each marker at the current total, so fill(a, {1, 2, 3}) puts 1, 2 and 3 at indices 0, 1
// and 2 with a total of 3. It never grows the capacity, so each list must fit.
void fill(TextureAtlas& atlas, std::initializer_list<float> list) {
    for (float marker : list) {
        const V3F_C4B_T2F_Quad quad = marked(marker);
        atlas.insertQuad(&quad, atlas.getTotalQuads());
    }
}

class TextureAtlasTest : public ::testing::Test {
protected:
    // Every test starts with the real GPU info, a 1×1 white texture and a square pixel projection.
    void SetUp() override {
        Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
        const unsigned char white[4] = {255, 255, 255, 255};
        // Four bytes is one RGBA8888 pixel, for a 1×1 texture.
        ASSERT_TRUE(texture->initWithData(white, 4, PixelFormat::RGBA8888, 1, 1, Size()));
        test::usePixelProjection(kAtlasSide, kAtlasSide);
    }

    void TearDown() override {
        // The fixture holds the reference that new gave the texture. CapacityChangesAndLimits
        // counts the atlas's reference on top of it.
        texture->release();
        MatrixStack::shared().reset();
        // Restores the extensions that useVAOs(false) may have removed, so the next test sees the
        // real GPU.
        Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
    }

    // The GPU as it is, or without vertex-array objects.
    static void useVAOs(bool on) {
        GPUInfo info = queryGPUInfo();
        if (!on) {
            const std::string name = "vertex_array_object";
            // Searches again from the start after each erase, so every occurrence of the name is
            // removed from the extension string before Configuration sees it.
            for (auto at = info.extensions.find(name); at != std::string::npos;
                 at = info.extensions.find(name)) {
                info.extensions.erase(at, name.size());
            }
        }
        Configuration::getInstance()->gatherGPUInfo(info);
    }

    // A cleared frame and the program a batch command would set.
    void prepareFrame() {
        // Clears to black, so any pixel no quad covers reads kBlack.
        KV_GL(ClearColor(0.0f, 0.0f, 0.0f, 1.0f));
        KV_GL(Clear(GL_COLOR_BUFFER_BIT));
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        // With blending disabled, quad colours are written as they are and can be compared
        // exactly.
        GL::blendFunc(BlendFunc::DISABLE.src, BlendFunc::DISABLE.dst);
        // Resets the counters, so each draw's batch and vertex counts start from zero.
        renderer.clearDrawStats();
    }

    // Declared first, so it is constructed before the renderer and the texture and destroyed after
    // them.
    AutoreleasePool pool{"TextureAtlasTest"};
    Renderer renderer;
    Texture2D* texture = new Texture2D();
};

TEST_F(TextureAtlasTest, QuadOperationsKeepTheOrder) {
    // Each case runs its operations on a fresh atlas of capacity 5, then checks the markers in
    // order, the capacity, and that the atlas is dirty.
    struct Case {
        const char* name;
        std::function<void(TextureAtlas&)> operations;
        std::vector<float> expected;
        ssize_t capacity;
    };
    const V3F_C4B_T2F_Quad nine = marked(9);
    // In the first case, updating index 2 of an empty atlas raises the total to 3. Slots 0 and 1
    // are untouched and read 0.
    const std::vector<Case> cases = {
        {"updates raise the total", [&](TextureAtlas& a) { a.updateQuad(&nine, 2); }, {0, 0, 9}, 5},
        {"an update in use replaces",
         [&](TextureAtlas& a) {
             fill(a, {1, 2});
             // Index 0 is inside the total, so quad 1 is overwritten in place and the total stays
             // 2.
             a.updateQuad(&nine, 0);
         },
         {9, 2},
         5},
        {"an insert at 0 moves three quads up",
         [&](TextureAtlas& a) {
             fill(a, {1, 2, 3});
             // Quads 1, 2 and 3 each move up one index to make room at 0.
             a.insertQuad(&nine, 0);
         },
         {9, 1, 2, 3},
         5},
        {"an insert in the middle",
         [&](TextureAtlas& a) {
             fill(a, {1, 2, 3});
             // Only quad 3, at index 2, moves up; 1 and 2 stay put.
             a.insertQuad(&nine, 2);
         },
         {1, 2, 9, 3},
         5},
        {"a removal moves the later quads down",
         [&](TextureAtlas& a) {
             fill(a, {1, 2, 3});
             // Quads 2 and 3 move down to indices 0 and 1, and the total becomes 2.
             a.removeQuadAtIndex(0);
         },
         {2, 3},
         5},
        {"removing a run",
         [&](TextureAtlas& a) {
             fill(a, {1, 2, 3, 4});
             // Removes 2 quads starting at index 1, which are markers 2 and 3.
             a.removeQuadsAtIndex(1, 2);
         },
         {1, 4},
         5},
        {"removing all",
         [&](TextureAtlas& a) {
             fill(a, {1, 2});
             // The total drops to 0, but the capacity stays 5.
             a.removeAllQuads();
         },
         {},
         5},
        {"a smaller capacity cuts the total",
         [&](TextureAtlas& a) {
             fill(a, {1, 2, 3, 4});
             // Shrinking below the total of 4 drops quads 3 and 4, and the total becomes 2.
             a.resizeCapacity(2);
         },
         {1, 2},
         2},
        {"a larger capacity keeps the quads",
         [&](TextureAtlas& a) {
             fill(a, {1, 2});
             a.resizeCapacity(40);
         },
         {1, 2},
         40},
        {"the total grows by hand",
         [&](TextureAtlas& a) {
             fill(a, {1});
             // Raises the total from 1 to 3 without writing anything. The new slots of this fresh
             // atlas read 0.
             a.increaseTotalQuadsWith(2);
         },
         {1, 0, 0},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 5);
        ASSERT_NE(atlas, nullptr);
        c.operations(*atlas);
        EXPECT_EQ(markers(*atlas), c.expected);
        EXPECT_EQ(atlas->getCapacity(), c.capacity);
        EXPECT_TRUE(atlas->isDirty());
    }
}

TEST_F(TextureAtlasTest, CapacityChangesAndLimits) {
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 3);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(), texture);
    // The fixture's reference plus the one the atlas holds.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    fill(*atlas, {1, 2, 3});
    atlas->setDirty(false);
    // Resizing to the current capacity succeeds and leaves the dirty flag as it was.
    EXPECT_TRUE(atlas->resizeCapacity(3));
    EXPECT_FALSE(atlas->isDirty());

    test::LogCapture capture;
    // Capacities above kMaxCapacity and below zero are refused. Each refusal logs one line, and
    // the atlas keeps its capacity of 3 and its quads.
    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::kMaxCapacity + 1));
    EXPECT_FALSE(atlas->resizeCapacity(-1));
    EXPECT_EQ(capture.count("outside 0 to 16384"), 2);
    EXPECT_EQ(atlas->getCapacity(), 3);
    EXPECT_EQ(markers(*atlas), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(TextureAtlas::createWithTexture(texture, TextureAtlas::kMaxCapacity + 1), nullptr);

    ASSERT_TRUE(atlas->resizeCapacity(TextureAtlas::kMaxCapacity));
    const V3F_C4B_T2F_Quad last = marked(7);
    // At the maximum capacity, an update at the last index raises the total to exactly 16384.
    atlas->updateQuad(&last, TextureAtlas::kMaxCapacity - 1);
    EXPECT_EQ(atlas->getTotalQuads(), TextureAtlas::kMaxCapacity);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 16384>");
}

// Writes past the arrays in the unchecked form; asserted in debug, refused with a log line otherwise.
TEST_F(TextureAtlasTest, IndicesOutsideTheAtlasAreRefused) {
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 3);
    ASSERT_NE(atlas, nullptr);
    // The atlas uses 2 of its 3 slots. Case by case: an update at 3 equals the capacity; an insert
    // at 3 is past the total of 2; a removal at 2 equals the total; raising the total by 2 would
    // give 4, which is more than 3; and drawing 2 quads from 1 needs a total of 3.
    fill(*atlas, {1, 2});
    TextureAtlas* full = TextureAtlas::createWithTexture(texture, 1);
    ASSERT_NE(full, nullptr);
    fill(*full, {1});
    const V3F_C4B_T2F_Quad quad = marked(9);
    struct Case {
        const char* name;
        std::function<void()> misuse;
        const char* message;
    };
    const Case cases[] = {
        {"an update at the capacity", [&] { atlas->updateQuad(&quad, 3); }, "updateQuad: 1 quads at 3"},
        {"a negative update", [&] { atlas->updateQuad(&quad, -1); }, "updateQuad: 1 quads at -1"},
        {"an insert beyond the total", [&] { atlas->insertQuad(&quad, 3); }, "insertQuad: 1 quads at 3"},
        {"a removal beyond the total", [&] { atlas->removeQuadAtIndex(2); },
         "removeQuadsAtIndex: 1 quads at 2"},
        {"a total beyond the capacity", [&] { atlas->increaseTotalQuadsWith(2); }, "increaseTotalQuadsWith"},
        {"a draw beyond the total", [&] { atlas->drawNumberOfQuads(2, 1); },
         "drawNumberOfQuads: 2 quads at 1"},
        {"an insert into a full atlas", [&] { full->insertQuad(&quad, 0); },
         "insertQuad: 1 quads at 1 refused (limit 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In an NDEBUG build, EXPECT_DEBUG_DEATH only runs the statement. The misuse therefore
        // runs twice there, and the second run is the one counted by the capture.
        EXPECT_DEBUG_DEATH(c.misuse(), "quad index outside the atlas");
#ifdef NDEBUG
        test::LogCapture capture;
        c.misuse();
        EXPECT_EQ(capture.count(c.message), 1);
#endif
    }
    // After every refused misuse, both atlases still hold exactly what fill put there.
    EXPECT_EQ(markers(*atlas), (std::vector<float>{1, 2}));
    EXPECT_EQ(markers(*full), (std::vector<float>{1}));
}

TEST_F(TextureAtlasTest, QuadsAreDrawnInOneCallWithAndWithoutVAOs) {
    const Color4B colours[] = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255), Color4B(0, 0, 255, 255),
                               Color4B(255, 255, 0, 255), Color4B(0, 255, 255, 255)};
    for (const bool vao : {true, false}) {
        SCOPED_TRACE(vao ? "with VAOs" : "without VAOs");
        useVAOs(vao);
        // Capacity 2 is smaller than the five quads, so the loop must double it. Inserting quad 2
        // finds total 2 equal to capacity 2 and resizes to 4; inserting quad 4 finds 4 equal to 4
        // and resizes to 8.
        TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 2);
        ASSERT_NE(atlas, nullptr);
        for (int i = 0; i < 5; ++i) {
            // Quad i covers x from 20i to 20i+10, so x = 20i+5 is its centre and x = 15 lies in
            // the gap between quads 0 and 1.
            const V3F_C4B_T2F_Quad quad = square(static_cast<float>(i * 20), 0, 10, colours[i]);
            if (atlas->getTotalQuads() == atlas->getCapacity()) {
                ASSERT_TRUE(atlas->resizeCapacity(atlas->getCapacity() * 2));
            }
            atlas->insertQuad(&quad, i);
        }

        prepareFrame();
        atlas->drawQuads();
        EXPECT_EQ(renderer.getDrawnBatches(), 1);
        // Five quads at six indices each make 30.
        EXPECT_EQ(renderer.getDrawnVertices(), 30);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(test::readPixel(i * 20 + 5, 5), colours[i]) << "quad " << i;
        }
        EXPECT_EQ(test::readPixel(15, 5), kBlack);
        // Drawing clears the dirty flag that the inserts set.
        EXPECT_FALSE(atlas->isDirty());

        // Quads 3 and 4 only: 12 indices from byte 36.
        prepareFrame();
        atlas->drawNumberOfQuads(2, 3);
        EXPECT_EQ(renderer.getDrawnBatches(), 1);
        EXPECT_EQ(renderer.getDrawnVertices(), 12);
        // Quad 2, at x = 45, is not in the drawn range, so its pixel stays black.
        EXPECT_EQ(test::readPixel(45, 5), kBlack);
        EXPECT_EQ(test::readPixel(65, 5), colours[3]);
        EXPECT_EQ(test::readPixel(85, 5), colours[4]);

        // A change in place reaches the vertex buffer at the next draw.
        atlas->getQuads()[0] = square(0, 0, 10, kWhite);
        prepareFrame();
        // Draws quad 0 alone, whose vertices were replaced through getQuads with no setDirty call.
        // Reading white at (5, 5) shows this draw used the new vertices.
        atlas->drawNumberOfQuads(1);
        EXPECT_EQ(test::readPixel(5, 5), kWhite);
    }
}

TEST_F(TextureAtlasTest, NothingIsDrawnOrCountedForNoQuads) {
    // A capacity of 0 is accepted. Drawing such an atlas records no batch and no vertices.
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 0);
    ASSERT_NE(atlas, nullptr);
    prepareFrame();
    atlas->drawQuads();
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
    EXPECT_EQ(renderer.getDrawnVertices(), 0);
}

} // namespace
} // namespace kovra
