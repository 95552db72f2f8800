// Components: the node's container by name, the hooks it calls, the frame time handed on by the
// node's update, and a component removed or added while the components update.
#include "engine/scene/Component.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Journal = std::vector<std::string>;

// Writes each hook it receives into the shared journal as "name:hook", so a test can compare the
// whole order of calls with one expected list.
class RecordingComponent : public Component {
public:
    // The component is autoreleased, so a test that needs it after the pool is cleared must retain
    // it first, as the node-going-away test does.
    static RecordingComponent* create(const std::string& name, Journal* journal) {
        auto* component = new RecordingComponent(journal);
        component->setName(name);
        component->autorelease();
        return component;
    }
    void onAdd() override { _journal->push_back(getName() + ":add"); }
    void onRemove() override { _journal->push_back(getName() + ":remove"); }
    void update(float dt) override {
        // The frame time is logged in whole milliseconds, cut down rather than rounded: a dt of
        // 0.25 gives "update 250".
        _journal->push_back(getName() + ":update " + std::to_string(static_cast<int>(dt * 1000)));
        if (onUpdate) {
            onUpdate();
        }
    }

    // Runs after the journal entry, so a component's own update is always logged before any
    // removal it triggers.
    std::function<void()> onUpdate;

private:
    explicit RecordingComponent(Journal* journal) : _journal(journal) {}
    Journal* _journal;
};

// Counts the per-frame updates the scheduler gives it.
class CountingNode : public Node {
public:
    static CountingNode* create() {
        auto* node = new CountingNode();
        node->autorelease();
        return node;
    }
    void update(float dt) override {
        ++updates;
        // The count goes up before Node::update, which still hands the frame on to any components.
        Node::update(dt);
    }
    int updates = 0;
};

class ComponentTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Drains the autorelease pool first, so objects made in the test are released, then ends
        // the director and runs its main loop once.
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    }

    RecordingComponent* make(const std::string& name) { return RecordingComponent::create(name, &journal); }

    Journal journal;
};

TEST_F(ComponentTest, ANameHoldsOneComponentAndRemovalSaysWhetherAnythingWentAway) {
    Node* node = Node::create();
    RecordingComponent* first = make("a");
    RecordingComponent* second = make("a");
    RecordingComponent* stranger = make("b");

    EXPECT_FALSE(node->removeComponent("a")) << "no container yet";
    EXPECT_TRUE(node->addComponent(first));
    // A second component under a name already taken is refused, even though it is a different
    // object; it gets no owner and no hook call.
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_FALSE(node->addComponent(nullptr));
    EXPECT_EQ(node->getComponent("a"), first);
    EXPECT_EQ(first->getOwner(), node);
    EXPECT_EQ(second->getOwner(), nullptr);

    // The stranger was never added, so removing it by object or by its name both report that
    // nothing went away.
    EXPECT_FALSE(node->removeComponent(stranger));
    EXPECT_FALSE(node->removeComponent("b"));
    EXPECT_TRUE(node->removeComponent(first));
    EXPECT_EQ(first->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("a"), nullptr);
    // Only the first component's add and remove appear: neither the refused add nor the failed
    // removals reach any hook.
    EXPECT_EQ(journal, (Journal{"a:add", "a:remove"}));
}

TEST_F(ComponentTest, RemovingEveryComponentLeavesTheNodesOwnUpdateScheduled) {
    CountingNode* node = CountingNode::create();
    node->addComponent(make("a"));
    node->onEnter();
    node->scheduleUpdate();
    // Clearing the components must not unschedule the node's own update: one scheduler tick of 0.1
    // below still reaches the node exactly once.
    node->removeAllComponents();
    EXPECT_EQ(journal, (Journal{"a:add", "a:remove"}));
    EXPECT_TRUE(node->getComponent("a") == nullptr);
    Director::getInstance()->getScheduler()->update(0.1f);
    EXPECT_EQ(node->updates, 1);
    node->onExit();
}

TEST_F(ComponentTest, UpdateHandsTheFrameTimeToEachComponentStillAttached) {
    Node* node = Node::create();
    RecordingComponent* a = make("a");
    RecordingComponent* b = make("b");
    node->addComponent(a);
    node->addComponent(b);
    // Whichever updates first takes the other away; the one taken away is not updated.
    a->onUpdate = [&] {
        node->removeComponent(b);
    };
    b->onUpdate = [&] {
        node->removeComponent(a);
    };
    journal.clear();
    node->update(0.25f);
    // Which of the two runs first is left open; only one update and one removal are logged,
    // because the removed one is skipped.
    ASSERT_EQ(journal.size(), 2u);
    // substr(1) drops the one-letter name, so the check holds whichever component went first.
    EXPECT_EQ(journal[0].substr(1), ":update 250");
    EXPECT_EQ(journal[1].substr(1), ":remove");
    // The two entries come from different components, one that updated and the other that it took
    // away.
    EXPECT_NE(journal[0][0], journal[1][0]);
}

TEST_F(ComponentTest, ANodeGoingAwayRemovesItsComponents) {
    RecordingComponent* a = make("a");
    a->retain();
    Node* node = Node::create();
    node->retain();
    node->addComponent(a);
    // The pool is cleared so the test's own retain is the node's only hold, and the release below
    // destroys it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    node->release();
    EXPECT_EQ(journal, (Journal{"a:add", "a:remove"}));
    EXPECT_EQ(a->getOwner(), nullptr);
    // A count of 1 is the test's own retain: the node gave up its hold on the component as it went
    // away.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
}

} // namespace
} // namespace kovra
