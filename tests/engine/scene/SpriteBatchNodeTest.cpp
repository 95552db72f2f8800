// SpriteBatchNode: atlas growth, removal, drawing order by local Z, batched quads that follow their
// sprites, refused children, one command per frame, and what reaches the screen.
#include "engine/scene/SpriteBatchNode.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Compares the two quads byte for byte, so every vertex, colour and texture coordinate must match
// exactly; a vertex of 0 and one of -0 would count as different.
bool sameQuad(const V3F_C4B_T2F_Quad& a, const V3F_C4B_T2F_Quad& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The director over the shared surface, a 16 × 16 red texture (not premultiplied) and batch nodes
// of it.
class SpriteBatchNodeTest : public test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        const std::vector<unsigned char> red = [] {
            std::vector<unsigned char> pixels;
            for (int i = 0; i < 16 * 16; ++i) {
                pixels.insert(pixels.end(), {255, 0, 0, 255});
            }
            return pixels;
        }();
        auto* image = new Image();
        // The final false marks the pixels as not premultiplied, as the fixture's comment says.
        ASSERT_TRUE(image->initWithRawData(red.data(), static_cast<ssize_t>(red.size()), 16, 16, 8, false));
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithImage(image));
        image->release();
    }

    void TearDown() override {
        SceneFixture::TearDown();
        texture->release();
    }

    // A capacity of 0 leaves the starting size to the batch node; the growth test shows 29 sprites
    // fitting in a capacity of 29.
    SpriteBatchNode* batchNode(ssize_t capacity = 0) const {
        return SpriteBatchNode::createWithTexture(texture, capacity);
    }

    Sprite* sprite(const std::string& name, int z = 0) const {
        // An 8 × 8 region at the origin of the 16 × 16 texture, so every quad is 8 × 8 in its
        // sprite's own space.
        Sprite* made = Sprite::createWithTexture(texture, Rect(0, 0, 8, 8));
        made->setName(name);
        made->setLocalZOrder(z);
        return made;
    }

    // The names of the descendants, in atlas order; each must sit at its own atlas index with its quad.
    static std::vector<std::string> atlasOrder(SpriteBatchNode* batch) {
        // Checks the rule the batch keeps between its two lists. Descendant i has atlas index i,
        // and the atlas quad at i equals that sprite's quad. The atlas holds no quads beyond the
        // descendants. Failures are reported without stopping, and the names come back for the
        // caller to compare.
        std::vector<std::string> names;
        const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
        for (size_t i = 0; i < batch->getDescendants().size(); ++i) {
            const Sprite* descendant = batch->getDescendants()[i];
            EXPECT_EQ(descendant->getAtlasIndex(), static_cast<ssize_t>(i)) << descendant->getName();
            EXPECT_TRUE(sameQuad(quads[i], descendant->getQuad())) << descendant->getName();
            names.push_back(descendant->getName());
        }
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), static_cast<ssize_t>(names.size()));
        return names;
    }

    Renderer* renderer() const { return director->getRenderer(); }

    Texture2D* texture = nullptr;
};

// ---- The atlas ----

TEST_F(SpriteBatchNodeTest, TheAtlasGrowsByAThirdWhenFull) {
    struct Case {
        int sprites;
        ssize_t capacity;
    };
    // The expected capacities fit (old capacity + 1) × 4 / 3 rounded down. 29 sprites fill 29
    // without growing. The 30th gives 30 × 4 / 3 = 40. The 41st gives 41 × 4 / 3 = 54.67, so 54.
    for (const Case& row : {Case{29, 29}, Case{30, 40}, Case{41, 54}}) {
        SCOPED_TRACE(row.sprites);
        SpriteBatchNode* batch = batchNode();
        for (int i = 0; i < row.sprites; ++i) {
            batch->addChild(sprite("s" + std::to_string(i)));
        }
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), row.capacity);
        // updateTransform brings the quads up to date before atlasOrder compares each one with its
        // sprite's own quad.
        batch->updateTransform();
        EXPECT_EQ(atlasOrder(batch).size(), static_cast<size_t>(row.sprites));
    }
}

TEST_F(SpriteBatchNodeTest, AnAtlasThatCannotBeMadeFailsTheBatchNode) {
    // Each refused capacity logs exactly one line; kMaxCapacity itself is accepted, so the limit
    // is inclusive.
    test::LogCapture capture;
    EXPECT_EQ(SpriteBatchNode::createWithTexture(texture, TextureAtlas::kMaxCapacity + 1), nullptr);
    EXPECT_EQ(SpriteBatchNode::createWithTexture(texture, -1), nullptr);
    EXPECT_EQ(capture.lines().size(), 2u);
    EXPECT_NE(SpriteBatchNode::createWithTexture(texture, TextureAtlas::kMaxCapacity), nullptr);
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteClosesTheGapAndFreesTheSprite) {
    SpriteBatchNode* batch = batchNode();
    Sprite* first = sprite("first");
    first->setPosition(40, 40);
    batch->addChild(first);
    batch->addChild(sprite("second"));
    batch->addChild(sprite("third"));
    batch->updateTransform();

    batch->removeChild(first, true);
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(first->getBatchNode(), nullptr);
    EXPECT_EQ(first->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    // Once removed, the sprite's quad is back in its own space: the 8 × 8 square from (0, 0) to
    // (8, 8), no longer at (40, 40) in the batch.
    EXPECT_EQ(first->getQuad().bl.vertices, Vec3(0, 0, 0));
    EXPECT_EQ(first->getQuad().tr.vertices, Vec3(8, 8, 0));
}

TEST_F(SpriteBatchNodeTest, SpritesAddedUnderABatchedSpriteJoinTheAtlas) {
    SpriteBatchNode* batch = batchNode();
    Sprite* parent = sprite("parent");
    batch->addChild(parent);
    // Added to a sprite already in the batch, the child enters the atlas; sortAllChildren places
    // it after its parent before the quads are written.
    parent->addChild(sprite("child"));
    batch->sortAllChildren();
    batch->updateTransform();
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"parent", "child"}));

    // Removing the child shrinks the atlas at once, without another updateTransform.
    parent->removeChild(parent->getChildByName("child"), true);
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"parent"}));
}

// ---- Drawing order ----

struct OrderCase {
    const char* name;
    std::vector<int> childZ; // of the children of the one sprite, added in this order
    std::vector<std::string> expected;
};

// Children with negative Z come before their parent in the atlas, and those at zero or above come
// after it. In the last row c2 at -3 goes first, then the parent, then c0 and c1, both at 0, in
// the order they were added.
TEST_F(SpriteBatchNodeTest, TheAtlasFollowsTheDrawingOrderOfTheSpriteTree) {
    const std::vector<OrderCase> cases = {
        {"one child behind, one in front", {-1, 1}, {"c0", "sprite", "c1"}},
        {"added in front first", {1, -1}, {"c1", "sprite", "c0"}},
        {"all in front", {0, 2}, {"sprite", "c0", "c1"}},
        {"all behind", {-2, -1}, {"c0", "c1", "sprite"}},
        {"equal Z keep the order of adding", {0, 0, -3}, {"c2", "sprite", "c0", "c1"}},
    };
    for (const OrderCase& row : cases) {
        SCOPED_TRACE(row.name);
        SpriteBatchNode* batch = batchNode();
        Sprite* parent = sprite("sprite");
        for (size_t i = 0; i < row.childZ.size(); ++i) {
            parent->addChild(sprite("c" + std::to_string(i)), row.childZ[i]);
        }
        batch->addChild(parent);
        batch->sortAllChildren();
        batch->updateTransform();
        EXPECT_EQ(atlasOrder(batch), row.expected);
    }
}

// The reorder takes effect at the next sort; the same Z leaves the order alone.
TEST_F(SpriteBatchNodeTest, ReorderingToTheSameZChangesNothing) {
    SpriteBatchNode* batch = batchNode();
    Sprite* first = sprite("a");
    batch->addChild(first);
    batch->addChild(sprite("b"));
    batch->addChild(sprite("c"));
    batch->sortAllChildren();

    batch->reorderChild(first, 0);
    batch->sortAllChildren();
    batch->updateTransform();
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"a", "b", "c"}));

    // At Z 1, a moves after b and c, which stay at 0 in their own order.
    batch->reorderChild(first, 1);
    batch->sortAllChildren();
    batch->updateTransform();
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"b", "c", "a"}));
}

// ---- Batched quads ----

TEST_F(SpriteBatchNodeTest, ABatchedQuadFollowsItsSpriteInTheBatchNodesSpace) {
    SpriteBatchNode* batch = batchNode();
    Sprite* parent = sprite("parent");
    Sprite* child = sprite("child");
    parent->addChild(child);
    batch->addChild(parent);
    parent->setPosition(100, 50);
    child->setPosition(4, 4); // the child's anchor sits at its parent's lower-left corner + (4, 4)
    batch->sortAllChildren();
    batch->updateTransform();
    // The numbers fit an anchor at the sprite's centre. The parent's 8 × 8 quad spans (96, 46) to
    // (104, 54). The child, anchored at (4, 4) in its parent's space, covers exactly the same
    // square.
    EXPECT_EQ(child->getQuad().bl.vertices, Vec3(96, 46, 0));
    EXPECT_EQ(child->getQuad().tr.vertices, Vec3(104, 54, 0));

    parent->setScale(2);
    batch->updateTransform();
    // At scale 2 the parent spans 16 × 16 around (100, 50), so its lower-left is (92, 42). The
    // child's lower-left stays on the parent's lower-left corner, now also (92, 42).
    EXPECT_EQ(parent->getQuad().bl.vertices, Vec3(92, 42, 0));
    EXPECT_EQ(child->getQuad().bl.vertices, Vec3(92, 42, 0));

    parent->setVisible(false);
    batch->updateTransform();
    // A hidden sprite hides its batched children too: both quads collapse to zero.
    EXPECT_EQ(parent->getQuad().tr.vertices, Vec3(0, 0, 0));
    EXPECT_EQ(child->getQuad().tr.vertices, Vec3(0, 0, 0));
    atlasOrder(batch);
}

TEST_F(SpriteBatchNodeTest, AColourChangeReachesTheAtlasAtOnce) {
    SpriteBatchNode* batch = batchNode();
    Sprite* only = sprite("only");
    batch->addChild(only);
    // No updateTransform follows: setColor writes the colour straight into atlas quad 0, with
    // alpha still 255.
    only->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[0].tl.colors, Color4B(10, 20, 30, 255));
}

// ---- Refused children ----

TEST_F(SpriteBatchNodeTest, NodesThatAreNotSpritesAreRefused) {
    SpriteBatchNode* batch = batchNode();
    Sprite* batched = sprite("batched");
    batch->addChild(batched);
    Sprite* withPlainChild = sprite("with a plain child");
    withPlainChild->addChild(Node::create());

    test::LogCapture capture;
    // Three refusals are logged with the same phrase: a plain node under the batch, a sprite
    // carrying a plain child, and a plain node under a batched sprite. Only the first sprite
    // stays.
    batch->addChild(Node::create());
    batch->addChild(withPlainChild);
    batched->addChild(Node::create());
    EXPECT_EQ(capture.count("not a tree of sprites"), 3);
    EXPECT_EQ(batch->getChildrenCount(), 1);
    EXPECT_EQ(batched->getChildrenCount(), 0);
    EXPECT_EQ(batch->getDescendants().size(), 1u);

    // A sprite outside the batch, at index 5 while the atlas holds one quad, is refused and
    // logged, and the atlas keeps its single quad.
    batch->insertQuadFromSprite(sprite("far"), 5);
    EXPECT_EQ(capture.count("insertQuadFromSprite"), 1);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);
}

// A sprite held elsewhere must not keep pointers into a batch node that is gone.
TEST_F(SpriteBatchNodeTest, ADestroyedBatchNodeLetsItsSpritesGo) {
    Sprite* kept = sprite("kept");
    // The extra reference keeps the sprite alive after the batch node, which goes when the scoped
    // pool drains.
    kept->retain();
    {
        AutoreleasePool pool("batch");
        SpriteBatchNode* batch = batchNode();
        batch->addChild(kept);
        ASSERT_EQ(kept->getBatchNode(), batch);
    }
    EXPECT_EQ(kept->getBatchNode(), nullptr);
    EXPECT_EQ(kept->getTextureAtlas(), nullptr);
    EXPECT_EQ(kept->getDescription(),
              "<Sprite | Tag = -1, TextureID = " + std::to_string(texture->getName()) + ">");
    kept->release();
}

// ---- Drawing ----

TEST_F(SpriteBatchNodeTest, ItsSpritesDrawInOneCommandAndAnEmptyBatchInNone) {
    Scene* scene = Scene::create();
    SpriteBatchNode* empty = batchNode();
    scene->addChild(empty);
    runAndDraw(scene);
    // An empty batch node issues no draw command at all.
    EXPECT_EQ(renderer()->getDrawnBatches(), 0);

    SpriteBatchNode* batch = batchNode();
    for (int i = 0; i < 3; ++i) {
        Sprite* square = sprite("s" + std::to_string(i));
        square->setScale(2);
        square->setPosition(static_cast<float>(64 + 64 * i), 128);
        batch->addChild(square);
    }
    scene->addChild(batch);
    frame();
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    // One command covers all three sprites; six vertices per quad, two triangles each, give 18.
    EXPECT_EQ(renderer()->getDrawnVertices(), 3 * 6);
    for (const int x : {64, 128, 192}) {
        EXPECT_EQ(test::readPixel(x, 128), Color4B(255, 0, 0, 255)) << x;
    }
    // (96, 128) lies 32 pixels from the nearest centres and (64, 160) lies 32 above the first.
    // Both are beyond the 8-pixel half-width of a scaled sprite, so they show black.
    EXPECT_EQ(test::readPixel(96, 128), Color4B(0, 0, 0, 255));
    EXPECT_EQ(test::readPixel(64, 160), Color4B(0, 0, 0, 255));
}

} // namespace
} // namespace kovra
