// Node transforms against matrices composed independently in the test, space conversions (including
// collapsed nodes), bounding boxes, dirty tracking through the visit, setter aliases, and cascading
// colour and opacity.
#include "engine/scene/Node.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <random>
#include <vector>

namespace kovra {
namespace {

constexpr double kPi = 3.14159265358979323846;

float radians(float degrees) {
    return static_cast<float>(degrees * kPi / 180.0);
}

// Multiplies left to right, so the last factor acts on a point first. The cases list factors from
// the outer translation inward to the anchor offset.
Mat4 product(std::initializer_list<Mat4> factors) {
    Mat4 result;
    for (const Mat4& factor : factors) {
        result = result * factor;
    }
    return result;
}

Mat4 translation(float x, float y, float z = 0.0f) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// Positive degrees turn clockwise on screen.
Mat4 clockwise(float degrees) {
    Mat4 m;
    Mat4::createRotationZ(-radians(degrees), &m);
    return m;
}

Mat4 scaling(float x, float y, float z = 1.0f) {
    Mat4 m;
    Mat4::createScale(x, y, z, &m);
    return m;
}

// x' = x + tan(skewX)·y, y' = tan(skewY)·x + y.
Mat4 skewing(float skewXDegrees, float skewYDegrees) {
    return Mat4(1.0f, std::tan(radians(skewXDegrees)), 0.0f, 0.0f, std::tan(radians(skewYDegrees)), 1.0f,
                0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

Mat4 aboutY(float degrees) {
    Mat4 m;
    Mat4::createRotationY(radians(degrees), &m);
    return m;
}

// Sets z to 0 and transforms the point as a point rather than a direction, so the translation part
// applies.
Vec2 apply(const Mat4& m, const Vec2& p) {
    Vec3 v(p.x, p.y, 0.0f);
    m.transformPoint(&v);
    return Vec2(v.x, v.y);
}

void expectNear(const Mat4& actual, const Mat4& expected) {
    for (int i = 0; i < 16; ++i) {
        // The tolerance grows with large elements. An expected element of 110 allows 0.011, while
        // any element below 1 allows 1e-4.
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4f * std::max(1.0f, std::fabs(expected.m[i])))
            << "element " << i;
    }
}

void expectNear(const Vec2& actual, const Vec2& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

bool isFinite(const Mat4& m) {
    for (float value : m.m) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

// Position (100, 50), anchor in the middle of a 20 × 10 content, scale 2.
void placeCentred(Node* n, bool ignoreAnchor) {
    n->setPosition(100.0f, 50.0f);
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setContentSize(Size(20.0f, 10.0f));
    n->setScale(2.0f);
    n->ignoreAnchorPointForPosition(ignoreAnchor);
}

// Records the flags of each draw.
class FlagNode : public Node {
public:
    static FlagNode* create() {
        auto* node = new FlagNode();
        node->autorelease();
        return node;
    }
    // Stores the flags the visit hands down, so a test can see which dirty bits reached a child.
    void draw(Renderer*, const Mat4&, uint32_t flags) override { drawnFlags.push_back(flags); }

    std::vector<uint32_t> drawnFlags;
};

class NodeTransformTest : public ::testing::Test {
protected:
    // Only makes sure the director singleton exists before any node is built.
    void SetUp() override { Director::getInstance(); }
    void TearDown() override {
        // Clears the pool so the nodes each test created are released before the director is
        // ended.
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    }
};

// ---- the node-to-parent transform ----

TEST_F(NodeTransformTest, NodeToParentMatchesAnIndependentComposition) {
    struct Case {
        const char* name;
        std::function<void(Node*)> set;
        Mat4 expected;
    };
    // The anchor offset in points is applied first, so it is scaled. Ignoring the anchor for
    // position adds that offset, (10, 5), unscaled to the position, which gives (110, 55).
    const Case cases[] = {
        {"position, anchor, size and scale", [](Node* n) { placeCentred(n, false); },
         product({translation(100.0f, 50.0f), scaling(2.0f, 2.0f, 2.0f), translation(-10.0f, -5.0f)})},
        {"anchor ignored for position", [](Node* n) { placeCentred(n, true); },
         product({translation(110.0f, 55.0f), scaling(2.0f, 2.0f, 2.0f), translation(-10.0f, -5.0f)})},
        {"rotation about the anchor",
         [](Node* n) {
             // The anchor in points is 0.25 × 40 = 10 and 1 × 8 = 8, hence the inner translation
             // by (-10, -8).
             n->setPosition(-7.0f, 12.0f);
             n->setAnchorPoint(Vec2(0.25f, 1.0f));
             n->setContentSize(Size(40.0f, 8.0f));
             n->setScale(3.0f, 0.5f);
             n->setRotation(30.0f);
         },
         product(
             {translation(-7.0f, 12.0f), clockwise(30.0f), scaling(3.0f, 0.5f), translation(-10.0f, -8.0f)})},
        {"different rotation skews",
         [](Node* n) {
             n->setRotationSkewX(20.0f);
             n->setRotationSkewY(50.0f);
             n->setPosition(3.0f, 4.0f);
         },
         // The x axis turns by the Y skew, the y axis by the X skew.
         Mat4(std::cos(radians(50.0f)), std::sin(radians(20.0f)), 0.0f, 3.0f, -std::sin(radians(50.0f)),
              std::cos(radians(20.0f)), 0.0f, 4.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f)},
        {"skew with rotation, scale and anchor",
         [](Node* n) {
             n->setPosition(5.0f, 5.0f);
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setContentSize(Size(20.0f, 10.0f));
             n->setScale(2.0f);
             n->setRotation(15.0f);
             n->setSkewX(30.0f);
             n->setSkewY(-10.0f);
         },
         product({translation(5.0f, 5.0f), clockwise(15.0f), scaling(2.0f, 2.0f, 2.0f),
                  skewing(30.0f, -10.0f), translation(-10.0f, -5.0f)})},
        {"rotation about Y",
         [](Node* n) {
             n->setPosition(30.0f, 40.0f);
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setContentSize(Size(20.0f, 10.0f));
             n->setRotation3D(Vec3(0.0f, 40.0f, 0.0f));
         },
         product({translation(30.0f, 40.0f), aboutY(40.0f), translation(-10.0f, -5.0f)})},
        {"Z position", [](Node* n) { n->setPosition3D(Vec3(1.0f, 2.0f, 3.0f)); },
         translation(1.0f, 2.0f, 3.0f)},
        {"zero content size gives no anchor offset",
         [](Node* n) {
             // With a zero content size the anchor in points is (0, 0), so no anchor translation
             // appears.
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setScale(4.0f);
             n->setPosition(8.0f, 9.0f);
         },
         product({translation(8.0f, 9.0f), scaling(4.0f, 4.0f, 4.0f)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        c.set(node);
        expectNear(node->getNodeToParentTransform(), c.expected);
        // Also checks that the parent-to-node transform is the inverse of the same composition.
        expectNear(node->getParentToNodeTransform(), c.expected.getInversed());
    }
}

TEST_F(NodeTransformTest, MappedPoints) {
    struct Case {
        const char* name;
        std::function<void(Node*)> set;
        Vec2 local;
        Vec2 parent;
    };
    const auto centred = [](bool ignoreAnchor) {
        return [ignoreAnchor](Node* n) {
            placeCentred(n, ignoreAnchor);
        };
    };
    // With placeCentred, the corner (0, 0) lands at 100 + 2 × (0 − 10) = 80 and 50 + 2 × (0 − 5) =
    // 40. With the anchor ignored the base becomes (110, 55), which gives (90, 45).
    const Case cases[] = {
        {"bottom-left corner", centred(false), Vec2(0.0f, 0.0f), Vec2(80.0f, 40.0f)},
        {"anchor at the position", centred(false), Vec2(10.0f, 5.0f), Vec2(100.0f, 50.0f)},
        {"anchor ignored", centred(true), Vec2(0.0f, 0.0f), Vec2(90.0f, 45.0f)},
        {"rotation 90 turns clockwise", [](Node* n) { n->setRotation(90.0f); }, Vec2(1.0f, 0.0f),
         Vec2(0.0f, -1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        c.set(node);
        expectNear(apply(node->getNodeToParentTransform(), c.local), c.parent);
        // The affine path must agree with the 4 × 4 path for the same point.
        expectNear(PointApplyAffineTransform(c.local, node->getNodeToParentAffineTransform()), c.parent);
    }
}

TEST_F(NodeTransformTest, StoredTransformHoldsUntilASetterChangesSomething) {
    Node* node = Node::create();
    const Mat4 m = product({translation(5.0f, -3.0f), clockwise(20.0f), scaling(2.0f, 4.0f)});
    // An explicitly set matrix replaces the one computed from the node's properties until a setter
    // changes something.
    node->setNodeToParentTransform(m);
    expectNear(node->getNodeToParentTransform(), m);
    expectNear(node->getParentToNodeTransform(), m.getInversed());

    node->setPosition(0.0f, 0.0f); // unchanged: the stored matrix stays
    expectNear(node->getNodeToParentTransform(), m);
    node->setPosition(1.0f, 2.0f);
    // The changed position rebuilds the matrix from the node's properties. Apart from the position
    // these are all defaults, so the result is a pure translation.
    expectNear(node->getNodeToParentTransform(), translation(1.0f, 2.0f));
    expectNear(node->getParentToNodeTransform(), translation(-1.0f, -2.0f));
}

// ---- world transforms and conversions ----

TEST_F(NodeTransformTest, NestedConversions) {
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    grandparent->setPosition(10.0f, 20.0f);
    grandparent->setRotation(90.0f);
    parent->setPosition(5.0f, 0.0f);
    parent->setScale(2.0f);
    child->setPosition(1.0f, 1.0f);
    child->setContentSize(Size(4.0f, 4.0f));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    grandparent->addChild(parent);
    parent->addChild(child);

    // child (0, 0) → parent (-1, -1) → grandparent (3, -2) → world, turned clockwise: (8, 17).
    expectNear(child->convertToWorldSpace(Vec2(0.0f, 0.0f)), Vec2(8.0f, 17.0f));
    expectNear(child->convertToNodeSpace(Vec2(8.0f, 17.0f)), Vec2(0.0f, 0.0f));
    // The AR forms measure from the anchor in points, here (2, 2) for the 4 × 4 content.
    expectNear(child->convertToWorldSpaceAR(Vec2(0.0f, 0.0f)), child->convertToWorldSpace(Vec2(2.0f, 2.0f)));
    expectNear(child->convertToNodeSpaceAR(Vec2(8.0f, 17.0f)), Vec2(-2.0f, -2.0f));
    expectNear(apply(child->getNodeToWorldTransform(), Vec2(0.0f, 0.0f)),
               PointApplyAffineTransform(Vec2(0.0f, 0.0f), child->getNodeToWorldAffineTransform()));
    expectNear(PointApplyAffineTransform(Vec2(8.0f, 17.0f), child->getWorldToNodeAffineTransform()),
               Vec2(0.0f, 0.0f));
}

TEST_F(NodeTransformTest, ConversionsRoundTripThroughRandomChains) {
    // A fixed seed keeps every run's chains the same, so a failing trial can be reproduced by its
    // number.
    std::mt19937 random(20240611u);
    const auto uniform = [&](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        Node* nodes[3] = {Node::create(), Node::create(), Node::create()};
        nodes[0]->addChild(nodes[1]);
        nodes[1]->addChild(nodes[2]);
        for (Node* node : nodes) {
            node->setPosition(uniform(-200.0f, 200.0f), uniform(-200.0f, 200.0f));
            // Flips the X scale in about one draw in five, so mirrored nodes are covered.
            node->setScale(uniform(0.5f, 2.0f) * (uniform(0.0f, 1.0f) < 0.2f ? -1.0f : 1.0f),
                           uniform(0.5f, 2.0f));
            node->setRotation(uniform(-180.0f, 180.0f));
            node->setSkewX(uniform(-30.0f, 30.0f));
            // Content sizes may come out near zero, which also makes the anchor offset near zero.
            node->setContentSize(Size(uniform(0.0f, 100.0f), uniform(0.0f, 100.0f)));
            node->setAnchorPoint(Vec2(uniform(0.0f, 1.0f), uniform(0.0f, 1.0f)));
            node->ignoreAnchorPointForPosition(uniform(0.0f, 1.0f) < 0.3f);
        }
        for (int i = 0; i < 5; ++i) {
            const Vec2 world(uniform(-500.0f, 500.0f), uniform(-500.0f, 500.0f));
            // The loose tolerance covers float error through three levels of scale, rotation and
            // skew on coordinates up to 500.
            expectNear(nodes[2]->convertToWorldSpace(nodes[2]->convertToNodeSpace(world)), world, 0.02f);
        }
    }
}

// A collapsed node (or one under a collapsed ancestor) has no inverse; no point may land inside its
// content, and nothing may turn into infinities or NaNs.
TEST_F(NodeTransformTest, CollapsedNodesAreNeverHit) {
    struct Case {
        const char* name;
        std::function<void(Node* parent, Node* node)> set;
    };
    const Case cases[] = {
        {"scale 0",
         [](Node*, Node* n) {
             n->setScale(0.0f);
         }},
        {"scale X 0",
         [](Node*, Node* n) {
             n->setScaleX(0.0f);
         }},
        {"scale 0 about a centred anchor",
         [](Node*, Node* n) {
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setScale(0.0f);
         }},
        {"parent at scale 0",
         [](Node* p, Node*) {
             p->setScale(0.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        Node* node = Node::create();
        parent->addChild(node);
        node->setContentSize(Size(10.0f, 10.0f));
        c.set(parent, node);
        // The content rectangle in the node's own space, which no converted point may fall inside.
        const Rect content(Vec2::ZERO, node->getContentSize());
        // The points include the world origin, where the node's position and anchor sit.
        for (const Vec2& world : {Vec2(0.0f, 0.0f), Vec2(5.0f, 5.0f), Vec2(-3.0f, 8.0f)}) {
            const Vec2 local = node->convertToNodeSpace(world);
            EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y));
            EXPECT_FALSE(content.containsPoint(local));
            const Vec2 localAR = node->convertToNodeSpaceAR(world);
            EXPECT_TRUE(std::isfinite(localAR.x) && std::isfinite(localAR.y));
            const Vec2 affine = PointApplyAffineTransform(world, node->getWorldToNodeAffineTransform());
            EXPECT_TRUE(std::isfinite(affine.x) && std::isfinite(affine.y));
            EXPECT_FALSE(content.containsPoint(affine));
        }
        // The inverse matrices themselves must stay finite, not only the converted points.
        EXPECT_TRUE(isFinite(node->getParentToNodeTransform()));
        EXPECT_TRUE(isFinite(node->getWorldToNodeTransform()));
    }
}

TEST_F(NodeTransformTest, BoundingBoxOfARotatedNode) {
    Node* node = Node::create();
    node->setContentSize(Size(10.0f, 10.0f));
    node->setRotation(45.0f);
    // Rotation of 45 about the default anchor at the origin. The corner (10, 0) goes to about
    // (7.07, −7.07), (0, 10) to about (7.07, 7.07), and (10, 10) to (14.14, 0). The box therefore
    // starts at x 0 and y −7.07 and is 14.14 wide and high.
    const Rect box = node->getBoundingBox();
    const float diagonal = 10.0f * std::sqrt(2.0f);
    EXPECT_NEAR(box.origin.x, 0.0f, 1e-4f);
    EXPECT_NEAR(box.origin.y, -diagonal / 2.0f, 1e-4f);
    EXPECT_NEAR(box.size.width, diagonal, 1e-4f);
    EXPECT_NEAR(box.size.height, diagonal, 1e-4f);
    EXPECT_EQ(node->boundingBox(), box);
}

// ---- dirty tracking through the visit ----

TEST_F(NodeTransformTest, VisitRecomputesOnlyWhatChanged) {
    struct Case {
        const char* name;
        std::function<void(Node* parent, FlagNode* child)> change;
        uint32_t flags; // handed to the child's draw on the next visit
    };
    // Setting a value equal to the current one sets no flag. Moves, rotations, hiding and showing,
    // and adding a child set only the transform flag. A parent's resize sets the whole dirty mask.
    const Case cases[] = {
        {"nothing", [](Node*, FlagNode*) {}, 0u},
        {"parent moved to where it was", [](Node* p, FlagNode*) { p->setPosition(p->getPosition()); }, 0u},
        {"parent moved", [](Node* p, FlagNode*) { p->setPositionX(9.0f); }, kVisitFlagTransformDirty},
        {"child rotated", [](Node*, FlagNode* c) { c->setRotation(12.0f); }, kVisitFlagTransformDirty},
        {"parent resized", [](Node* p, FlagNode*) { p->setContentSize(Size(3.0f, 3.0f)); },
         kVisitFlagDirtyMask},
        {"child hidden and shown", [](Node*, FlagNode* c) { c->setVisible(false), c->setVisible(true); },
         kVisitFlagTransformDirty},
        {"child added", [](Node* p, FlagNode*) { p->addChild(Node::create()); }, kVisitFlagTransformDirty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        FlagNode* child = FlagNode::create();
        parent->setPosition(4.0f, 0.0f);
        child->setPosition(0.0f, 6.0f);
        parent->addChild(child);
        // The first visit hands down the full mask, since nothing has been computed yet.
        parent->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ(child->drawnFlags, std::vector<uint32_t>{kVisitFlagDirtyMask})
            << "the first visit tells all";
        c.change(parent, child);
        child->drawnFlags.clear();
        parent->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ(child->drawnFlags, std::vector<uint32_t>{c.flags});
        // Visiting from the identity, the child's model-view must equal the parent's
        // node-to-parent times the child's.
        expectNear(child->getModelViewTransform(),
                   parent->getNodeToParentTransform() * child->getNodeToParentTransform());
    }
}

TEST_F(NodeTransformTest, InvisibleNodeKeepsItsStaleTransformUntilShown) {
    Node* parent = Node::create();
    FlagNode* child = FlagNode::create();
    parent->addChild(child);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    child->setVisible(false);
    child->setPosition(50.0f, 0.0f);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // A hidden child is neither drawn nor recomputed, so its model-view keeps the identity from
    // the first visit.
    EXPECT_EQ(child->getModelViewTransform(), Mat4::IDENTITY);
    EXPECT_EQ(child->drawnFlags.size(), 1u);
    child->setVisible(true);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // Showing the child again makes the next visit recompute it with the move made while hidden.
    expectNear(child->getModelViewTransform(), translation(50.0f, 0.0f));
}

// ---- setters ----

TEST_F(NodeTransformTest, SetterAliases) {
    struct Case {
        const char* name;
        std::function<void(Node*)> act;
        std::function<void(const Node*)> check;
    };
    const Case cases[] = {
        {"setRotation sets both rotation skews", [](Node* n) { n->setRotation(30.0f); },
         [](const Node* n) {
             EXPECT_EQ(n->getRotationSkewX(), 30.0f);
             EXPECT_EQ(n->getRotationSkewY(), 30.0f);
         }},
        {"setRotationSkewX is the rotation", [](Node* n) { n->setRotationSkewX(10.0f); },
         [](const Node* n) {
             EXPECT_EQ(n->getRotation(), 10.0f);
             EXPECT_EQ(n->getRotationSkewY(), 0.0f);
         }},
        {"setRotationX is the X rotation skew", [](Node* n) { n->setRotationX(7.0f); },
         [](const Node* n) {
             EXPECT_EQ(n->getRotationSkewX(), 7.0f);
             // The rotation set through setRotationX is expected in the z component of the 3D
             // rotation.
             EXPECT_EQ(n->getRotation3D(), Vec3(0.0f, 0.0f, 7.0f));
         }},
        {"setPositionZ is the global Z order", [](Node* n) { n->setPositionZ(5.0f); },
         [](const Node* n) {
             EXPECT_EQ(n->getGlobalZOrder(), 5.0f);
             EXPECT_EQ(n->getVertexZ(), 5.0f);
         }},
        {"setScale sets Z even when X and Y match",
         [](Node* n) {
             n->setScaleZ(3.0f);
             // setScale(1) writes Z as well, even though X and Y were already 1.
             n->setScale(1.0f);
         },
         [](const Node* n) {
             EXPECT_EQ(n->getScaleZ(), 1.0f);
         }},
        {"setScale(x, y) leaves Z",
         [](Node* n) {
             n->setScaleZ(3.0f);
             n->setScale(2.0f, 4.0f);
         },
         [](const Node* n) {
             EXPECT_EQ(n->getScale(), 2.0f);
             EXPECT_EQ(n->getScaleY(), 4.0f);
             EXPECT_EQ(n->getScaleZ(), 3.0f);
         }},
        {"anchor in points follows the content size",
         [](Node* n) {
             n->setAnchorPoint(Vec2(0.5f, 0.25f));
             n->setContentSize(Size(40.0f, 8.0f));
         },
         [](const Node* n) {
             EXPECT_EQ(n->getAnchorPointInPoints(), Vec2(20.0f, 2.0f));
         }},
        {"setPosition3D", [](Node* n) { n->setPosition3D(Vec3(1.0f, 2.0f, 3.0f)); },
         [](const Node* n) {
             EXPECT_EQ(n->getPosition3D(), Vec3(1.0f, 2.0f, 3.0f));
             float x = 0.0f;
             float y = 0.0f;
             n->getPosition(&x, &y);
             EXPECT_EQ(Vec2(x, y), Vec2(1.0f, 2.0f));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        c.act(node);
        c.check(node);
    }
}

// ---- colour and opacity ----

TEST_F(NodeTransformTest, CascadingOpacity) {
    struct Case {
        bool parentCascades;
        uint8_t parentOpacity;
        uint8_t childOpacity;
        uint8_t shown;
    };
    // A cascading parent multiplies: 128 × 100 / 255 = 50.2, which gives 50, and 255 × 77 / 255 =
    // 77. Without the cascade the child shows its own value.
    const Case cases[] = {
        {true, 128, 255, 128}, {true, 128, 100, 50}, {false, 128, 100, 100},
        {true, 0, 200, 0},     {true, 255, 77, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.parentCascades << " " << int(c.parentOpacity) << " " << int(c.childOpacity));
        Node* parent = Node::create();
        Node* child = Node::create();
        parent->setCascadeOpacityEnabled(c.parentCascades);
        parent->setOpacity(c.parentOpacity);
        child->setOpacity(c.childOpacity);
        parent->addChild(child);
        // The parent's opacity is applied to the child when it is added, with no visit.
        EXPECT_EQ(child->getDisplayedOpacity(), c.shown) << "taken when added";
        child->setOpacity(c.childOpacity);
        EXPECT_EQ(child->getDisplayedOpacity(), c.shown) << "kept when set again";
        // Turning off the parent's cascade restores the child's displayed opacity to its own,
        // while its own opacity is kept.
        parent->setCascadeOpacityEnabled(false);
        EXPECT_EQ(child->getDisplayedOpacity(), c.childOpacity) << "back to its own when the parent stops";
        EXPECT_EQ(child->getOpacity(), c.childOpacity);
    }
}

// Disabling the colour cascade leaves the node's own displayed colour; disabling the opacity cascade
// resets it to the real one.
TEST_F(NodeTransformTest, DisablingACascadeInTheMiddle) {
    Node* top = Node::create();
    Node* middle = Node::create();
    Node* bottom = Node::create();
    top->addChild(middle);
    middle->addChild(bottom);
    for (Node* node : {top, middle}) {
        node->setCascadeColorEnabled(true);
        node->setCascadeOpacityEnabled(true);
    }
    bottom->setColor(Color3B(200, 200, 200));
    top->setColor(Color3B(100, 50, 255));
    top->setOpacity(102);
    EXPECT_EQ(middle->getDisplayedColor(), Color3B(100, 50, 255));
    // The colour cascades through two levels: 200 × 100 / 255 = 78.4, which gives 78, 200 × 50 /
    // 255 = 39.2, which gives 39, and 200 × 255 / 255 = 200.
    EXPECT_EQ(bottom->getDisplayedColor(), Color3B(78, 39, 200));
    // Top's 102 passes through middle, whose own opacity is 255, so bottom shows 102 × 255 / 255 =
    // 102.
    EXPECT_EQ(bottom->getDisplayedOpacity(), 102);

    middle->setCascadeColorEnabled(false);
    // Turning both cascades off at the middle cuts bottom off from top. The middle's displayed
    // colour keeps top's colour, but its displayed opacity returns to its own 255.
    middle->setCascadeOpacityEnabled(false);
    EXPECT_EQ(middle->getDisplayedColor(), Color3B(100, 50, 255));
    EXPECT_EQ(middle->getDisplayedOpacity(), 255);
    EXPECT_EQ(bottom->getDisplayedColor(), Color3B(200, 200, 200));
    EXPECT_EQ(bottom->getDisplayedOpacity(), 255);
    EXPECT_FALSE(middle->isOpacityModifyRGB());
}

} // namespace
} // namespace kovra
