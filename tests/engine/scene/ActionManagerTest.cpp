// The action manager stepped by hand: order, finishing, pausing, the references it holds, and every
// change an action can make from inside its own step.
#include "engine/scene/ActionManager.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Trace = std::vector<std::string>;

// An action that writes its name for each step, "name:stop" and "name:dead" into a shared trace,
// and runs a hook at the end of its step or its stop.
class Probe : public ActionInterval {
public:
    // The trace is held by reference, so it must outlive the probe, whose destructor still writes
    // to it.
    Probe(Trace& trace, std::string name, float duration) : _trace(trace), _name(std::move(name)) {
        initWithDuration(duration);
    }
    // The ":dead" entry shows exactly when the last reference went, relative to steps and stops in
    // the same frame.
    ~Probe() override { _trace.push_back(_name + ":dead"); }

    void step(float dt) override {
        // The base step runs first so elapsed time and isDone() reflect this step before the name
        // is written and the hook can change the manager.
        ActionInterval::step(dt);
        _trace.push_back(_name);
        if (onStep) {
            onStep();
        }
    }
    // The stop is written before the hook and the base stop, so "name:stop" appears even when the
    // hook removes the action.
    void stop() override {
        _trace.push_back(_name + ":stop");
        if (onStop) {
            onStop();
        }
        ActionInterval::stop();
    }

    // The hooks let a test change the manager from inside a step or a stop, which the later tests
    // depend on.
    std::function<void()> onStep;
    std::function<void()> onStop;

private:
    Trace& _trace;
    std::string _name;
};

// A node that reports its destruction.
class MortalNode : public Node {
public:
    // Created with new, the node starts with one reference that the test must hand over or
    // release.
    explicit MortalNode(bool* dead) : _dead(dead) { init(); }
    ~MortalNode() override { *_dead = true; }

private:
    // Points at a flag owned by the test, which must outlive the node.
    bool* _dead;
};

class ActionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Director singleton is created before anything that may rely on it; TearDown ends it
        // again.
        Director::getInstance();
        // A manager made with new starts with one reference, owned by the fixture and dropped in
        // TearDown.
        manager = new ActionManager();
    }
    void TearDown() override {
        // The order matters: releasing the manager drops its entries, with their actions and node
        // references, before the pool frees the autoreleased nodes; then ending the director and
        // running one loop leaves no instance.
        manager->release();
        pool.clear();
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
        EXPECT_FALSE(Director::hasInstance());
    }

    // A probe that only the manager holds.
    Probe* add(Node* target, const char* name, float duration = 10.0f, bool paused = false) {
        // The probe starts with one reference, addAction takes another, and release drops the
        // first, so the manager becomes its only holder and a removal destroys it at once, writing
        // ":dead". The returned pointer is not owned.
        auto* probe = new Probe(trace, name, duration);
        manager->addAction(probe, target, paused);
        probe->release();
        return probe;
    }
    // One frame; returns what it did.
    Trace frame(float dt = 0.1f) {
        // Clearing first means the returned trace holds only what this frame did.
        trace.clear();
        manager->update(dt);
        return trace;
    }

    // Collects the nodes and actions made by create(); cleared in TearDown after the manager is
    // released.
    AutoreleasePool pool{"action manager test"};
    ActionManager* manager = nullptr;
    Trace trace;
};

// ---- Order, finishing and references ----

TEST_F(ActionManagerTest, TargetsStepInTheOrderTheyFirstGotAnAction) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    add(b, "b1");
    add(a, "a1");
    add(c, "c1");
    add(b, "b2");
    // Order is by target entry, then by action within it: b got its first action before a and c,
    // so b2 runs second although it was added last.
    EXPECT_EQ(frame(), (Trace{"b1", "b2", "a1", "c1"}));

    // An entry that goes and comes back joins at the end.
    manager->removeAllActionsFromTarget(a);
    add(a, "a2");
    // After its entry went, a is added again and now follows c.
    EXPECT_EQ(frame(), (Trace{"b1", "b2", "c1", "a2"}));
}

TEST_F(ActionManagerTest, FinishedActionsAreStoppedThenReleasedAndRemovedOnesAreNot) {
    Node* node = Node::create();
    add(node, "short", 0.1f);
    Probe* keep = add(node, "long");
    EXPECT_EQ(frame(), (Trace{"short", "long"}));
    // With duration 0.1 the first frame updates at zero, and the second reaches the end, so the
    // probe steps, stops and is released before "long" steps.
    EXPECT_EQ(frame(), (Trace{"short", "short:stop", "short:dead", "long"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);

    trace.clear();
    // A removal releases the action without calling stop, so only ":dead" appears.
    manager->removeAction(keep);
    EXPECT_EQ(trace, (Trace{"long:dead"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionManagerTest, AnEntryHoldsItsNodeUntilItsLastActionGoes) {
    Node* node = Node::create();
    const uint32_t held = node->getReferenceCount();
    add(node, "a", 0.1f);
    add(node, "b");
    // The manager keeps one entry per target, so two actions add one reference to the node, not
    // two.
    EXPECT_EQ(node->getReferenceCount(), held + 1);
    frame();
    frame();
    // After "a" finished, "b" still keeps the entry, and with it the extra reference.
    EXPECT_EQ(node->getReferenceCount(), held + 1);
    manager->removeAllActionsFromTarget(node);
    EXPECT_EQ(node->getReferenceCount(), held);

    // A second manager holds its own reference to the node, and releasing that manager drops it
    // again.
    auto* other = new ActionManager();
    other->addAction(DelayTime::create(1), node, false);
    EXPECT_EQ(node->getReferenceCount(), held + 1);
    other->release();
    EXPECT_EQ(node->getReferenceCount(), held);
}

TEST_F(ActionManagerTest, RemovalsByTagAndOfWhatIsNotRegistered) {
    Node* node = Node::create();
    Probe* tagged = add(node, "tagged");
    tagged->setTag(7);
    add(node, "plain");
    EXPECT_EQ(manager->getActionByTag(7, node), tagged);
    EXPECT_EQ(manager->getActionByTag(8, node), nullptr);
    // Removing an unused tag changes nothing; the next removal takes the tagged probe away.
    manager->removeActionByTag(8, node);
    manager->removeActionByTag(7, node);
    EXPECT_EQ(manager->getActionByTag(7, node), nullptr);
    EXPECT_EQ(frame(), (Trace{"plain"}));

    Node* stranger = Node::create();
    // Each of these calls, with null or with a node the manager has never seen, leaves the manager
    // as it was, so the next frame is unchanged.
    manager->removeAction(nullptr);
    manager->removeAction(DelayTime::create(1));
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAllActionsFromTarget(stranger);
    manager->removeActionByTag(7, stranger);
    manager->pauseTarget(stranger);
    manager->resumeTarget(stranger);
    EXPECT_EQ(manager->getActionByTag(7, stranger), nullptr);
    EXPECT_EQ(frame(), (Trace{"plain"}));
}

TEST_F(ActionManagerTest, NullActionsAndTargetsAreRefused) {
    test::LogCapture capture;
    // In a debug build a null action or target asserts with a message containing "an action and a
    // target".
    EXPECT_DEBUG_DEATH(manager->addAction(nullptr, Node::create(), false), "an action and a target");
    EXPECT_DEBUG_DEATH(manager->addAction(DelayTime::create(1), nullptr, false), "an action and a target");
}

// ---- Pausing ----

TEST_F(ActionManagerTest, APausedEntryKeepsItsStateAcrossLaterAdditions) {
    Node* node = Node::create();
    // The first addition creates the entry paused; the second passes false but does not unpause
    // the entry, so the frame steps nothing.
    add(node, "a", 10.0f, true);
    add(node, "b", 10.0f, false);
    EXPECT_TRUE(frame().empty());
    // Resuming the target starts both actions, in the order they were added.
    manager->resumeTarget(node);
    EXPECT_EQ(frame(), (Trace{"a", "b"}));
    manager->pauseTarget(node);
    EXPECT_TRUE(frame().empty());
}

TEST_F(ActionManagerTest, ANodeRunsItsActionsOnlyWhileRunning) {
    Node* node = Node::create();
    // The node is pointed at the test's manager so runAction registers the move there.
    node->setActionManager(manager);
    node->setPosition(Vec2(0, 0));
    // Before onEnter the node is not running, and the two frames leave x at 0.
    node->runAction(MoveBy::create(1, Vec2(100, 0)));
    frame(0.5f);
    frame(0.5f);
    EXPECT_EQ(node->getPosition().x, 0.0f);

    node->onEnter();
    frame(0.25f); // the first step drops its time
    frame(0.25f);
    // The first 0.25 was dropped, so elapsed is 0.25 of 1 second and x is 25 of 100.
    EXPECT_EQ(node->getPosition().x, 25.0f);
    node->onExit();
    // After onExit the frame makes no progress; after the next onEnter one more 0.25 takes elapsed
    // to 0.5 and x to 50.
    frame(0.25f);
    EXPECT_EQ(node->getPosition().x, 25.0f);
    node->onEnter();
    frame(0.25f);
    EXPECT_EQ(node->getPosition().x, 50.0f);
    node->onExit();
    // Stopping all actions takes the move out of the manager before teardown.
    node->stopAllActions();
}

// ---- Changes made from inside a step ----

TEST_F(ActionManagerTest, AnActionThatRemovesItselfLivesUntilItsStepReturns) {
    Node* node = Node::create();
    Probe* a = add(node, "a");
    a->onStep = [this, a] {
        // The probe removes itself inside its own step; ":dead" comes right after its step returns
        // and before b steps, so it was not freed while running.
        manager->removeAction(a);
    };
    add(node, "b");
    EXPECT_EQ(frame(), (Trace{"a", "a:dead", "b"}));
    EXPECT_EQ(frame(), (Trace{"b"}));
}

TEST_F(ActionManagerTest, RemovingAnEarlierActionNeitherSkipsNorRepeatsTheNext) {
    Node* node = Node::create();
    Probe* a = add(node, "a");
    Probe* b = add(node, "b");
    add(node, "c");
    bool removed = false;
    // The flag limits the removal to the first frame.
    b->onStep = [this, a, &removed] {
        if (!removed) {
            removed = true;
            manager->removeAction(a);
        }
    };
    // a had already stepped when b removed it; the walk goes on to c, neither skipping c nor
    // stepping b again.
    EXPECT_EQ(frame(), (Trace{"a", "b", "a:dead", "c"}));
    EXPECT_EQ(frame(), (Trace{"b", "c"}));
}

TEST_F(ActionManagerTest, RemovingALaterActionSkipsIt) {
    Node* node = Node::create();
    Probe* a = add(node, "a");
    Probe* b = add(node, "b");
    add(node, "c");
    a->onStep = [this, b] {
        manager->removeAction(b);
    };
    // b is removed before its turn, so it is destroyed without being stepped and c still runs.
    EXPECT_EQ(frame(), (Trace{"a", "b:dead", "c"}));
}

TEST_F(ActionManagerTest, AnActionWhoseStopRemovesItIsStillReleased) {
    Node* node = Node::create();
    Probe* a = add(node, "a", 0.1f);
    // The hook removes the probe while the manager is finishing it; the trace still shows one stop
    // and one ":dead", and the count falls to 0.
    a->onStop = [this, a] {
        manager->removeAction(a);
    };
    frame();
    // Duration 0.1: the first frame updated at zero, this one finishes the probe.
    EXPECT_EQ(frame(), (Trace{"a", "a:stop", "a:dead"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionManagerTest, ActionsAddedDuringAStepRunInTheSameFrame) {
    Node* node = Node::create();
    Node* other = Node::create();
    Probe* a = add(node, "a");
    bool added = false;
    a->onStep = [this, node, other, &added] {
        if (!added) {
            added = true;
            add(node, "sibling");
            add(other, "stranger");
        }
    };
    // Actions added during a step run in the same frame, both one on the current target and one on
    // a new target entry.
    EXPECT_EQ(frame(), (Trace{"a", "sibling", "stranger"}));
    // The flag stops further additions, so the second frame steps the same three.
    EXPECT_EQ(frame(), (Trace{"a", "sibling", "stranger"}));
}

TEST_F(ActionManagerTest, ANodeEmptiedAndRefilledDuringItsStepKeepsItsEntry) {
    Node* node = Node::create();
    Probe* a = add(node, "a");
    add(node, "b");
    a->onStep = [this, node] {
        // Removing all actions destroys b at once, but a lives until its step returns; "fresh"
        // joins the same entry and steps in this frame.
        manager->removeAllActionsFromTarget(node);
        add(node, "fresh");
    };
    EXPECT_EQ(frame(), (Trace{"a", "b:dead", "a:dead", "fresh"}));
    EXPECT_EQ(frame(), (Trace{"fresh"}));
}

TEST_F(ActionManagerTest, ANodeThatStopsItsOwnActionsOutlivesItsWalk) {
    bool dead = false;
    auto* node = new MortalNode(&dead);
    node->setActionManager(manager);
    // The sequence waits 0.1 seconds, then has the node stop all of its own actions from inside
    // the walk.
    manager->addAction(Sequence::create(DelayTime::create(0.1f),
                                        CallFunc::create([node] { node->stopAllActions(); }), nullptr),
                       node, false);
    add(node, "after");
    node->release(); // the entry holds the last reference
    // The first frame only starts the delay, so only "after" is traced; in the second the call
    // stops everything, "after" is destroyed unstepped, and the node dies once its entry lets go.
    EXPECT_EQ(frame(), (Trace{"after"}));
    EXPECT_EQ(frame(), (Trace{"after:dead"}));
    EXPECT_TRUE(dead);
}

TEST_F(ActionManagerTest, ANodeRemovedWithCleanupDuringItsOwnStepOutlivesItsWalk) {
    bool dead = false;
    Node* parent = Node::create();
    auto* node = new MortalNode(&dead);
    node->setActionManager(manager);
    parent->addChild(node);
    node->release(); // the parent and the entry hold it
    // Entering the parent makes the child running, so the call given to runAction is stepped in
    // the next frame.
    parent->onEnter();
    node->runAction(CallFunc::create([node] { node->removeFromParentAndCleanup(true); }));
    add(node, "later");
    // The call removes the node with cleanup, which removes its actions: "later" is destroyed
    // unstepped, the node dies, and the parent is left empty.
    EXPECT_EQ(frame(), (Trace{"later:dead"}));
    EXPECT_TRUE(dead);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    parent->onExit();
}

TEST_F(ActionManagerTest, RemovingTheNextTargetDuringAStepIsSafe) {
    bool dead = false;
    Node* first = Node::create();
    auto* next = new MortalNode(&dead);
    Node* last = Node::create();
    Probe* a = add(first, "a");
    add(next, "b");
    add(last, "c");
    next->release(); // only its entry holds it
    a->onStep = [this, next] {
        // Removing the next target's actions during a's step destroys that entry and its node, and
        // the walk still goes on to c.
        manager->removeAllActionsFromTarget(next);
    };
    EXPECT_EQ(frame(), (Trace{"a", "b:dead", "c"}));
    EXPECT_TRUE(dead);
}

// ---- One action object in several places ----

TEST_F(ActionManagerTest, TheSameActionAddedTwiceIsSteppedTwice) {
    Node* node = Node::create();
    // Made with new so the test handles its references directly.
    auto* probe = new Probe(trace, "twice", 10.0f);
    manager->addAction(probe, node, false);
    // One object registered twice counts and steps as two actions.
    manager->addAction(probe, node, false);
    probe->release();
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);
    EXPECT_EQ(frame(), (Trace{"twice", "twice"}));
}

TEST_F(ActionManagerTest, AnActionSharedByTwoNodesFinishesOnBoth) {
    Node* first = Node::create();
    Node* second = Node::create();
    auto* probe = new Probe(trace, "shared", 0.1f);
    manager->addAction(probe, first, false);
    manager->addAction(probe, second, false); // now its start target
    probe->release();
    // frame() clears the trace each time, so the check below sees only the fourth frame, in which
    // nothing stepped, stopped or died.
    for (int i = 0; i < 4; ++i) {
        frame();
    }
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(first), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(second), 0);
    EXPECT_EQ(trace, (Trace{}));
}

} // namespace
} // namespace kovra
