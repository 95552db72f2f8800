// skel::PolygonBatch: geometry that is refused, indices rebased onto the batch, flushes on a new
// texture or a full batch, growth for one large attachment, and the draw calls a flush counts.
#include "engine/skeleton/PolygonBatch.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/engine/scene/SolidTexture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace kovra {
namespace {

using skel::PolygonBatch;

using test::kWhite;
// Four corners as x,y pairs, so 8 floats make 4 vertices; addQuad passes this same array as both
// positions and texture coordinates.
const std::vector<float> kQuad = {0, 0, 10, 0, 10, 10, 0, 10};
// Two triangles over the quad, indexed from 0 within the quad; the batch offsets them by the
// vertices it already holds.
const std::vector<int> kQuadTriangles = {0, 1, 2, 2, 3, 0};

// A batch of small capacity and two textures, with the sprite program in force so that flushes draw.
class PolygonBatchTest : public test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Capacity counts vertices: two 4-vertex quads fill it exactly, and a third forces a
        // flush.
        batch = PolygonBatch::createWithCapacity(8);
        ASSERT_NE(batch, nullptr);
        first = test::makeSolidTexture(2, 2, Color4B(255, 0, 0, 255));
        second = test::makeSolidTexture(2, 2, Color4B(0, 255, 0, 255));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR)
            ->apply(Mat4::IDENTITY);
        // Zeroes the renderer counters so drawCalls and getDrawnVertices see only the flushes a
        // test causes.
        director->getRenderer()->clearDrawStats();
    }

    bool addQuad(Texture2D* texture) {
        // Vertex count is in floats (8 floats, 4 vertices) and triangles in indices (6 indices, 2
        // triangles).
        return batch->add(texture, kQuad.data(), kQuad.data(), 8, kQuadTriangles.data(), 6, kWhite);
    }
    // Each flush of a non-empty batch adds one here, per the expectations below.
    ssize_t drawCalls() const { return director->getRenderer()->getDrawnBatches(); }

    PolygonBatch* batch = nullptr;
    Texture2D* first = nullptr;
    Texture2D* second = nullptr;
};

TEST_F(PolygonBatchTest, RefusesGeometryThatCannotBeDrawn) {
    // kMaxVertices + 1 vertices as x,y pairs, one more than the uint16_t triangle indices can
    // address.
    const std::vector<float> big(static_cast<size_t>(PolygonBatch::kMaxVertices + 1) * 2, 0.0f);
    struct Case {
        const char* name;
        Texture2D* texture;
        const float* vertices;
        int verticesCount;
        std::vector<int> triangles;
    };
    const std::vector<Case> cases = {
        {"no texture", nullptr, kQuad.data(), 8, kQuadTriangles},
        {"odd vertex count", first, kQuad.data(), 7, {0, 1, 2}},
        {"negative vertex count", first, kQuad.data(), -2, {}},
        {"triangles not in threes", first, kQuad.data(), 8, {0, 1, 2, 3}},
        {"index past the vertices", first, kQuad.data(), 8, {0, 1, 4}},
        {"negative index", first, kQuad.data(), 8, {0, -1, 2}},
        {"index of INT_MAX", first, kQuad.data(), 8, {0, 1, INT_MAX}},
        {"more vertices than 16 bits reach", first, big.data(), static_cast<int>(big.size()), {0, 1, 2}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(batch->add(row.texture, row.vertices, row.vertices, row.verticesCount,
                                row.triangles.data(), static_cast<int>(row.triangles.size()), kWhite));
        EXPECT_EQ(batch->getVerticesCount(), 0);
        EXPECT_EQ(batch->getTrianglesCount(), 0);
    }
    EXPECT_EQ(batch->getCapacity(), 8);
}

TEST_F(PolygonBatchTest, IndicesAreRebasedOntoTheBatch) {
    ASSERT_TRUE(addQuad(first));
    ASSERT_TRUE(addQuad(first));
    EXPECT_EQ(batch->getVerticesCount(), 8);
    ASSERT_EQ(batch->getTrianglesCount(), 12);
    // The second quad's {0,1,2,2,3,0} plus the 4 vertices already held gives {4,5,6,6,7,4}.
    EXPECT_EQ(std::vector<uint16_t>(batch->getTriangles() + 6, batch->getTriangles() + 12),
              (std::vector<uint16_t>{4, 5, 6, 6, 7, 4}));
    // Vertex 6 is the second quad's corner (10, 10); its v equals its y because the same array fed
    // both.
    const V2F_C4B_T2F& vertex = batch->getVertices()[6];
    EXPECT_FLOAT_EQ(vertex.vertices.x, 10.0f);
    EXPECT_FLOAT_EQ(vertex.texCoords.v, 10.0f);
    EXPECT_EQ(vertex.colors, kWhite);
    // Two quads on one texture within capacity only accumulate; nothing is drawn yet.
    EXPECT_EQ(drawCalls(), 0);
}

// A new texture or a full batch flushes what the batch holds first; flushing an empty batch draws
// nothing.
TEST_F(PolygonBatchTest, FlushesOnANewTextureOrWhenFull) {
    ASSERT_TRUE(addQuad(first));
    ASSERT_TRUE(addQuad(second));
    // Switching to second drew the first quad alone, leaving the batch with second's 4 vertices.
    EXPECT_EQ(drawCalls(), 1);
    EXPECT_EQ(batch->getTexture(), second);
    EXPECT_EQ(batch->getVerticesCount(), 4);
    ASSERT_TRUE(addQuad(second));
    // The batch holds 8 here, so adding 4 more flushes those 8 first and keeps the new 4.
    ASSERT_TRUE(addQuad(second)); // 12 vertices would not fit in 8
    EXPECT_EQ(drawCalls(), 2);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4 + 8);
    batch->flush();
    // The first flush draws the last 4 vertices; the second finds the batch empty and draws
    // nothing, so the count rises by one only.
    batch->flush();
    EXPECT_EQ(drawCalls(), 3);
    EXPECT_EQ(batch->getVerticesCount(), 0);
    EXPECT_EQ(batch->getTexture(), second);
}

// One attachment larger than the batch makes it grow, and everything of it is kept.
TEST_F(PolygonBatchTest, GrowsForOneLargeAttachment) {
    ASSERT_TRUE(addQuad(first));
    std::vector<float> vertices;
    std::vector<int> triangles;
    // A strip of 3000 vertices; each i from 2 adds the triangle in both windings, 2998 × 6 indices
    // in all.
    for (int i = 0; i < 3000; ++i) {
        vertices.insert(vertices.end(), {static_cast<float>(i), 1.0f});
        if (i >= 2) {
            triangles.insert(triangles.end(), {i - 2, i - 1, i, i, i - 1, i - 2});
        }
    }
    ASSERT_TRUE(batch->add(first, vertices.data(), vertices.data(), static_cast<int>(vertices.size()),
                           triangles.data(), static_cast<int>(triangles.size()), kWhite));
    EXPECT_EQ(drawCalls(), 1); // the quad, flushed to make room
    // The capacity grows to exactly the attachment's 3000 vertices rather than doubling.
    EXPECT_EQ(batch->getCapacity(), 3000);
    EXPECT_EQ(batch->getVerticesCount(), 3000);
    EXPECT_EQ(batch->getTrianglesCount(), static_cast<int>(triangles.size()));
    EXPECT_FLOAT_EQ(batch->getVertices()[2999].vertices.x, 2999.0f);
    // The last index is i - 2 for i = 2999; it keeps no offset because the quad was flushed first.
    EXPECT_EQ(batch->getTriangles()[triangles.size() - 1], 2997);
    batch->flush();
    EXPECT_EQ(drawCalls(), 2);
    // 4 from the earlier quad plus the 3000 of this flush.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4 + 3000);
}

} // namespace
} // namespace kovra
