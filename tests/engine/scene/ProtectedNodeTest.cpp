// ProtectedNode: the second child list kept apart from the ordinary one, the interleaved drawing
// order, the camera skipping the whole subtree, lifecycle and the cascade that always reaches the
// protected children.
#include "engine/scene/ProtectedNode.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

using Journal = std::vector<std::string>;

// Writes its name when drawn and "name:event" for its lifecycle.
template <class Base> class Recording : public Base {
public:
    // The node comes back named and autoreleased, so a test that hands it to a parent needs no
    // release of its own.
    static Recording* create(const std::string& name, Journal* journal) {
        auto* node = new Recording(journal);
        node->setName(name);
        node->autorelease();
        return node;
    }
    // Nothing is rendered: the renderer and transform are ignored and only the name is written, so
    // the journal order is the drawing order.
    void draw(Renderer*, const Mat4&, uint32_t) override { _journal->push_back(this->getName()); }
    // Base::onEnter runs first, so children, protected ones included, write their entry before
    // this node does; that is why "early:enter" comes before "P:enter".
    void onEnter() override {
        Base::onEnter();
        _journal->push_back(this->getName() + ":enter");
    }
    // The line is written before Base::onExit, so this node's exit comes ahead of its children's.
    void onExit() override {
        _journal->push_back(this->getName() + ":exit");
        Base::onExit();
    }
    void cleanup() override {
        _journal->push_back(this->getName() + ":cleanup");
        Base::cleanup();
    }

private:
    // A private constructor forces create(), so every recording node is named and autoreleased;
    // the journal is not owned and must outlive the node, which the fixture's member journal does.
    explicit Recording(Journal* journal) : _journal(journal) {}
    Journal* _journal;
};

using RecordedNode = Recording<Node>;
using RecordingProtectedNode = Recording<ProtectedNode>;

class ProtectedNodeTest : public test::SceneFixture {
protected:
    RecordedNode* make(const std::string& name) { return RecordedNode::create(name, &journal); }

    // Draws one frame of the node alone in a scene and returns what was drawn.
    Journal drawn(Node* node) {
        // show() already enters the scene and draws a first frame, writing enter lines and draws;
        // clearing drops them so only the next frame's draws are returned.
        show(node);
        journal.clear();
        frame();
        return journal;
    }

    Journal journal;
};

TEST_F(ProtectedNodeTest, DrawsNegativeOrdinaryThenNegativeProtectedThenItselfThenTheRest) {
    struct Child {
        const char* name;
        int z;
        bool isProtected;
    };
    struct Case {
        const char* name;
        std::vector<Child> children; // in order of adding
        Journal expected;
    };
    // Order is ordinary children below Z 0, then protected below Z 0, then the node, then
    // protected from Z 0 up, then ordinary from Z 0 up; in the third row o-5 comes first, no
    // protected child is negative, then P, then p1a and p1b (Z 1, in the order added), then p2,
    // and o1 last.
    const Case cases[] = {
        {"protected before ordinary at the same Z", {{"o0", 0, false}, {"p0", 0, true}}, {"P", "p0", "o0"}},
        {"negative protected after negative ordinary, before the node",
         {{"p-1", -1, true}, {"o-2", -2, false}, {"o-1", -1, false}},
         {"o-2", "o-1", "p-1", "P"}},
        {"each list by Z, then by arrival",
         {{"p2", 2, true}, {"o1", 1, false}, {"p1a", 1, true}, {"p1b", 1, true}, {"o-5", -5, false}},
         {"o-5", "P", "p1a", "p1b", "p2", "o1"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh parent per row; drawn() replaces the previous row's scene with a new one.
        auto* parent = RecordingProtectedNode::create("P", &journal);
        for (const Child& child : row.children) {
            if (child.isProtected) {
                parent->addProtectedChild(make(child.name), child.z);
            } else {
                parent->addChild(make(child.name), child.z);
            }
        }
        EXPECT_EQ(drawn(parent), row.expected);
    }
}

TEST_F(ProtectedNodeTest, ACameraThatDoesNotSeeTheNodeSkipsItsWholeSubtree) {
    // A plain node's children are still visited when the camera misses the node itself.
    auto* plain = make("plain");
    plain->addChild(make("plain child"));
    // Mask 2 does not include the default camera's flag, so the node itself is not drawn, yet its
    // child, left at the default mask, still is.
    plain->setCameraMask(2);
    EXPECT_EQ(drawn(plain), Journal{"plain child"});

    auto* parent = RecordingProtectedNode::create("P", &journal);
    parent->addChild(make("ordinary"));
    parent->addProtectedChild(make("protected"));
    // With the same mask a protected node draws neither itself nor either list of children.
    parent->setCameraMask(2);
    EXPECT_EQ(drawn(parent), Journal{});
}

TEST_F(ProtectedNodeTest, OrdinaryChildOperationsNeitherSeeNorChangeTheProtectedList) {
    ProtectedNode* parent = ProtectedNode::create();
    RecordedNode* part = make("part");
    // The third argument is the tag; the ordinary child below gets tag 8 so the two tags never
    // clash.
    parent->addProtectedChild(part, 0, 7);
    parent->addChild(make("child"), 0, 8);

    // Lookups and counts on the ordinary list ignore the protected one: tag 7 is not found and the
    // count is 1, although the part's parent is still this node.
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1);
    EXPECT_EQ(parent->getProtectedChildByTag(7), part);
    EXPECT_EQ(part->getParent(), parent);

    // Removing every ordinary child leaves the protected list as it was.
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    ASSERT_EQ(parent->getProtectedChildren().size(), 1);
    EXPECT_EQ(parent->getProtectedChildren().at(0), part);

    // Removal by tag detaches the part, so its parent is cleared.
    parent->removeProtectedChildByTag(7);
    EXPECT_TRUE(parent->getProtectedChildren().empty());
    EXPECT_EQ(part->getParent(), nullptr);
}

TEST_F(ProtectedNodeTest, RefusesNodesThatCannotBeItsParts) {
    test::LogCapture log;
    ProtectedNode* parent = ProtectedNode::create();
    Node* owned = Node::create();
    // The throwaway parent gives the node a parent, which makes it unfit as a part.
    Node::create()->addChild(owned);
    parent->addProtectedChild(nullptr, 0, 0);
    parent->addProtectedChild(parent, 0, 0);
    parent->addProtectedChild(owned, 0, 0);
    EXPECT_TRUE(parent->getProtectedChildren().empty());
    // Each of the three refusals (null, the node itself, a node that already has a parent) writes
    // one "refused" line and adds nothing.
    EXPECT_EQ(log.count("refused"), 3);
}

TEST_F(ProtectedNodeTest, ProtectedChildrenShareTheLifecycle) {
    auto* parent = RecordingProtectedNode::create("P", &journal);
    parent->addProtectedChild(make("early"));
    // The part enters before P, and the frame then draws P ahead of the part at Z 0.
    show(parent);
    EXPECT_EQ(journal, (Journal{"early:enter", "P:enter", "P", "early"})) << "entered, then drawn";

    journal.clear();
    // A part added to a node already running enters at once, and nothing else is written.
    parent->addProtectedChild(make("late"));
    EXPECT_EQ(journal, Journal{"late:enter"});

    journal.clear();
    // With cleanup true the removed part exits and then is cleaned up; with false below, it only
    // exits.
    parent->removeProtectedChild(parent->getProtectedChildren().at(0), true);
    EXPECT_EQ(journal, (Journal{"early:exit", "early:cleanup"}));

    journal.clear();
    parent->removeAllProtectedChildrenWithCleanup(false);
    EXPECT_EQ(journal, Journal{"late:exit"});
}

TEST_F(ProtectedNodeTest, AProtectedChildOutlivingItsNodeForgetsIt) {
    Node* part = make("part");
    // The part is retained so that it outlives the parent; the release at the end balances it.
    part->retain();
    ProtectedNode* parent = ProtectedNode::create();
    parent->retain();
    parent->addProtectedChild(part);
    // Clearing the pool drops the autorelease reference, so the release below is the parent's last
    // and destroys it, and that clears the surviving part's parent.
    PoolManager::getInstance()->getCurrentPool()->clear();
    parent->release();
    EXPECT_EQ(part->getParent(), nullptr);
    part->release();
}

TEST_F(ProtectedNodeTest, OpacityAndColourReachProtectedChildrenEvenWithoutCascading) {
    ProtectedNode* parent = ProtectedNode::create();
    Node* child = Node::create();
    Node* part = Node::create();
    parent->addChild(child);
    parent->addProtectedChild(part);

    parent->setOpacity(128);
    parent->setColor(Color3B(255, 0, 128));
    // The protected part takes the parent's opacity and colour even though cascading is off, while
    // the ordinary child stays at full opacity and white.
    EXPECT_EQ(part->getDisplayedOpacity(), 128);
    EXPECT_EQ(part->getDisplayedColor(), Color3B(255, 0, 128));
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);

    // Turning cascading on passes the values already set to the ordinary child straight away.
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 128));

    // Turning cascading off puts both children back to full opacity and white, the protected one
    // included, even though the parent still holds 128 and the colour.
    parent->setCascadeOpacityEnabled(false);
    parent->setCascadeColorEnabled(false);
    for (const Node* node : {child, part}) {
        EXPECT_EQ(node->getDisplayedOpacity(), 255);
        EXPECT_EQ(node->getDisplayedColor(), Color3B::WHITE);
    }
}

} // namespace
} // namespace kovra
