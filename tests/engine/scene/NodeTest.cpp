// Node: the tree, sibling order, lifecycle, visit order, scheduling and actions through the node,
// lookups, and the safety of walks and destruction, with the director's real scheduler and action
// manager stepped by hand.
#include "engine/scene/Node.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Director.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Journal = std::vector<std::string>;

// Writes what happens to it into a shared journal: its name when drawn, and "name:event" for the
// lifecycle. Entering is written after the base operation (the node has become running), leaving
// before it (the node still runs); ", parent running" is added while the parent runs.
class RecordingNode : public Node {
public:
    // Allocates the node, names it and hands it to the autorelease pool, so the test owns no
    // reference unless it retains. The journal pointer is only stored, not owned, and is
    // dereferenced each time the node draws or records a lifecycle event.
    static RecordingNode* create(const std::string& name, Journal* journal) {
        auto* node = new RecordingNode(journal);
        node->setName(name);
        node->autorelease();
        return node;
    }

    // Recording after the base call puts the children's lines ahead of the parent's in the
    // lifecycle test's journal. Entering P, which holds A{A1} and B, yields A1, A, B, then P. Only
    // P's line carries ", parent running", because the root already runs.
    void onEnter() override {
        Node::onEnter();
        record("enter");
    }
    // Recorded after the base call, yet the lifecycle test expects P's "finish" line last, after
    // A1, A and B.
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        record("finish");
    }
    // Recorded before the base call, so the parent's line comes first and the walk is top-down: P,
    // A, A1, B. Every node still sees a running parent at this stage.
    void onExitTransitionDidStart() override {
        record("exitStart");
        Node::onExitTransitionDidStart();
    }
    // Recorded before the base call. In the expected journals only P's exit line carries ", parent
    // running". By the time A, A1 and B exit, their parents no longer report running.
    void onExit() override {
        record("exit");
        Node::onExit();
    }
    // The hook runs before Node::cleanup. If the parent's cleanup is already walking its children,
    // a hook that removes a sibling changes the children mid-walk. The walk test uses this to
    // remove B while P's cleanup is at A and expects A and C to remain.
    void cleanup() override {
        record("cleanup");
        if (onCleanup) {
            onCleanup();
        }
        Node::cleanup();
    }
    // The name is pushed before the hook runs, so a hook that removes this node still leaves its
    // name in the journal for this pass.
    void draw(Renderer*, const Mat4&, uint32_t) override {
        _journal->push_back(getName());
        if (onDraw) {
            onDraw();
        }
    }
    // Counted once per scheduler step while scheduleUpdate is active and the node is not paused.
    void update(float) override { ++updates; }
    // Target of schedule_selector in the scheduling tests. It is not an override, so it only runs
    // through the scheduler.
    void tick(float) { ++ticks; }

    // Both hooks are empty by default, and the walk tests set them per case.
    std::function<void()> onDraw;
    std::function<void()> onCleanup;
    int updates = 0;
    int ticks = 0;

private:
    // Private, so nodes come only from create() and always start in the autorelease pool.
    explicit RecordingNode(Journal* journal) : _journal(journal) {}

    // The parent's running state is read at the moment of the event. The recorded suffix therefore
    // depends on whether the base call has already run for this node and its parent.
    void record(const char* event) {
        const bool parentRunning = getParent() != nullptr && getParent()->isRunning();
        _journal->push_back(getName() + ":" + event + (parentRunning ? ", parent running" : ""));
    }

    Journal* _journal;
};

// Reaches the process-wide order-of-arrival counter.
struct ArrivalCounter : Node {
    // Derives from Node only to reach the protected counter. Resetting it to 1 makes the next
    // child added anywhere receive order of arrival 1, whatever earlier tests handed out.
    static void reset() { s_globalOrderOfArrival = 1; }
};

class NodeTest : public ::testing::Test {
protected:
    // Uses the director singleton's own scheduler and action manager, and steps them by hand
    // instead of through a main loop.
    void SetUp() override {
        director = Director::getInstance();
        scheduler = director->getScheduler();
        actions = director->getActionManager();
    }

    // Nodes from create() are held only by the current pool, so clearing it releases every one the
    // test did not retain elsewhere before the director is ended.
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        director->end();
        director->mainLoop();
    }

    // All nodes made here share the fixture's journal, so one vector shows the interleaving across
    // the whole tree.
    RecordingNode* make(const std::string& name) { return RecordingNode::create(name, &journal); }

    // A root that runs as the running scene would, with its transition finished.
    RecordingNode* runningRoot() {
        // Calls the two entry hooks directly instead of running a scene, so the root reports
        // running with its transition finished. The journal is cleared so tests see only their own
        // events. The root lives until the pool is cleared in TearDown.
        RecordingNode* root = make("root");
        root->onEnter();
        root->onEnterTransitionDidFinish();
        journal.clear();
        return root;
    }

    // Each frame is one scheduler update of dt seconds. The defaults advance 0.1 s per frame, so
    // step(4) covers 0.4 s.
    void step(int frames, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i) {
            scheduler->update(dt);
        }
    }

    // The names of the parent's children, in their stored order.
    static std::vector<std::string> namesOf(const Node* parent) {
        // Uses the children in their stored order, which is the order of adding and not the draw
        // order.
        std::vector<std::string> names;
        for (const Node* child : parent->getChildren()) {
            names.push_back(child->getName());
        }
        return names;
    }

    Director* director = nullptr;
    Scheduler* scheduler = nullptr;
    ActionManager* actions = nullptr;
    Journal journal;
};

// ---- order ----

TEST_F(NodeTest, VisitDrawsNegativeChildrenThenParentThenTheRest) {
    // The parent draws as "P". Each case's change runs between two visits, and only the second
    // visit's journal is compared.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> children; // name and local Z, in order of adding
        std::function<void(Node* parent)> change;
        Journal drawn;
    };
    // Finds a child by name at the time of the call, so a lambda can look up a child added by the
    // loop after the case was built.
    const auto child = [](Node* parent, const char* name) {
        return parent->getChildByName(name);
    };
    // Children with equal Z are drawn in order of arrival. reorderChild, even to the same Z, hands
    // out a new and larger arrival number, and so does a setLocalZOrder that changes the value. A
    // therefore moves behind B and C. A setLocalZOrder to the current value hands out nothing.
    const Case cases[] = {
        {"mixed Z", {{"A", 0}, {"B", -1}, {"C", 0}}, nullptr, {"B", "P", "A", "C"}},
        {"equal Z keeps the order of adding", {{"A", 2}, {"B", 2}, {"C", 2}}, nullptr, {"P", "A", "B", "C"}},
        {"reorderChild to the same Z goes behind its equals",
         {{"A", 0}, {"B", 0}, {"C", 0}},
         [&](Node* parent) { parent->reorderChild(child(parent, "A"), 0); },
         {"P", "B", "C", "A"}},
        {"setLocalZOrder away and back goes behind its equals",
         {{"A", 0}, {"B", 0}, {"C", 0}},
         [&](Node* parent) {
             child(parent, "A")->setLocalZOrder(5);
             child(parent, "A")->setLocalZOrder(0);
         },
         {"P", "B", "C", "A"}},
        {"setLocalZOrder to the current value changes nothing",
         {{"A", 0}, {"B", 0}},
         [&](Node* parent) { child(parent, "A")->setLocalZOrder(0); },
         {"P", "A", "B"}},
        {"setLocalZOrder below zero draws before the parent",
         {{"A", 0}, {"B", 0}},
         [&](Node* parent) { child(parent, "B")->setLocalZOrder(-3); },
         {"B", "P", "A"}},
        {"invisible child and its subtree are skipped",
         {{"A", 0}, {"B", 0}},
         [&](Node* parent) {
             child(parent, "A")->setVisible(false);
             // A1 is created without a journal, so this case passes only if the hidden A's subtree
             // is never drawn.
             child(parent, "A")->addChild(RecordingNode::create("A1", nullptr));
         },
         {"P", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        // A fresh parent and children for each case, so arrival numbers and journal lines do not
        // leak between cases.
        RecordingNode* parent = make("P");
        for (const auto& [name, z] : c.children) {
            parent->addChild(make(name), z);
        }
        // The first visit happens before the change, so the change acts on children already sorted
        // by a visit. Its journal lines are discarded.
        parent->visit(nullptr, Mat4::IDENTITY, 0);
        if (c.change) {
            c.change(parent);
        }
        journal.clear();
        parent->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ(journal, c.drawn);
    }
}

TEST_F(NodeTest, OrderOfArrivalIsHandedOutOnAddAndReorderOnly) {
    // Without the reset, the expected numbers 1 and 2 would depend on how many children earlier
    // tests added.
    ArrivalCounter::reset();
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    parent->addChild(a);
    parent->addChild(b);
    EXPECT_EQ(a->getOrderOfArrival(), 1);
    EXPECT_EQ(b->getOrderOfArrival(), 2);

    // Z was already 0, so nothing is handed out and the counter stays at 3.
    a->setLocalZOrder(0);
    EXPECT_EQ(a->getOrderOfArrival(), 1) << "an unchanged local Z order hands out nothing";
    // A real change takes the next counter value. After the two adds that is 3.
    a->setLocalZOrder(4);
    EXPECT_EQ(a->getOrderOfArrival(), 3);
    EXPECT_EQ(a->getLocalZOrder(), 4);
}

TEST_F(NodeTest, AddFormsKeepWhatTheyDoNotSet) {
    struct Case {
        const char* name;
        std::function<void(Node* parent, Node* child)> add;
        int tag;
        std::string childName;
        int z;
    };
    // addChild(child) keeps the child's own Z of 3. Forms with a z replace it. Only the tag form
    // replaces the tag 7, and only the name form replaces the name "own".
    const Case cases[] = {
        {"addChild(child)", [](Node* p, Node* c) { p->addChild(c); }, 7, "own", 3},
        {"addChild(child, z)", [](Node* p, Node* c) { p->addChild(c, -2); }, 7, "own", -2},
        {"addChild(child, z, tag)", [](Node* p, Node* c) { p->addChild(c, 1, 9); }, 9, "own", 1},
        {"addChild(child, z, name)", [](Node* p, Node* c) { p->addChild(c, 1, "given"); }, 7, "given", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        Node* child = Node::create();
        child->setTag(7);
        child->setName("own");
        // Sets the Z before the child has a parent, so addChild(child) has a non-default Z to
        // keep.
        child->_setLocalZOrder(3);
        c.add(parent, child);
        EXPECT_EQ(child->getParent(), parent);
        EXPECT_EQ(child->getTag(), c.tag);
        EXPECT_EQ(child->getName(), c.childName);
        EXPECT_EQ(child->getLocalZOrder(), c.z);
    }
}

TEST_F(NodeTest, LookupsByTagAndName) {
    Node* parent = Node::create();
    Node* untagged = Node::create();
    Node* tagged = Node::create();
    Node* named = Node::create();
    parent->addChild(tagged, 0, 5);
    parent->addChild(untagged);
    parent->addChild(named, 0, "hero");

    EXPECT_EQ(parent->getChildByTag(5), tagged);
    // The untagged child is found with -1, so -1 is the default tag. The search goes in order of
    // adding, and the tagged child is skipped.
    EXPECT_EQ(parent->getChildByTag(-1), untagged) << "-1 is searched like any tag";
    EXPECT_EQ(parent->getChildByTag(6), nullptr);
    EXPECT_EQ(parent->getChildByName("hero"), named);
    // Names match whole, not by prefix.
    EXPECT_EQ(parent->getChildByName("her"), nullptr);

    parent->removeChildByTag(5);
    parent->removeChildByName("hero");
    // Removing a name that no child has leaves the children unchanged. Only the untagged child
    // remains.
    parent->removeChildByName("absent");
    EXPECT_EQ(parent->getChildrenCount(), 1);
    EXPECT_EQ(tagged->getParent(), nullptr);
}

TEST_F(NodeTest, RefusesChildrenThatWouldBreakTheTree) {
    struct Case {
        const char* name;
        std::function<void(Node* parent, Node* child, Node* other)> act;
        const char* logged;
    };
    const Case cases[] = {
        {"null child", [](Node* p, Node*, Node*) { p->addChild(nullptr); }, "null child"},
        {"null child with a tag", [](Node* p, Node*, Node*) { p->addChild(nullptr, 0, 1); }, "null child"},
        {"child of another parent", [](Node*, Node* c, Node* o) { o->addChild(c); }, "already has a parent"},
        {"a node to itself", [](Node* p, Node*, Node*) { p->addChild(p, 0, "self"); }, "itself"},
        {"a parent to its child", [](Node* p, Node* c, Node*) { c->addChild(p); },
         "itself or to its descendant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        Node* child = Node::create();
        Node* other = Node::create();
        // Linked before the capture starts, so any log from the setup is not counted.
        parent->addChild(child);
        test::LogCapture capture;
        c.act(parent, child, other);
        // Exactly one line per refusal. The checks that follow show that nothing changed: no child
        // moved, no parent was set, and the self or cycle link was not made.
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count(c.logged), 1);
        EXPECT_EQ(parent->getChildrenCount(), 1);
        EXPECT_EQ(child->getParent(), parent);
        EXPECT_EQ(parent->getParent(), nullptr);
        EXPECT_EQ(other->getChildrenCount(), 0);
        EXPECT_EQ(child->getChildrenCount(), 0);
    }
}

TEST_F(NodeTest, ReorderOfANodeThatIsNotAChildIsRefused) {
    Node* parent = Node::create();
    Node* stranger = Node::create();
    test::LogCapture capture;
    parent->reorderChild(stranger, 5);
    parent->reorderChild(nullptr, 5);
    // Both the stranger and null are refused with the same message.
    EXPECT_EQ(capture.count("not a child"), 2);
    EXPECT_EQ(stranger->getLocalZOrder(), 0);
    // Zero here means the refused call handed out no arrival number and set no Z.
    EXPECT_EQ(stranger->getOrderOfArrival(), 0);
}

// ---- lifecycle ----

TEST_F(NodeTest, LifecycleEntersBottomUpAndExitsTopDown) {
    struct Case {
        const char* name;
        bool transitionFinished;
        bool addedFirst; // P is added to the root before the journal starts
        std::function<void(Node* root, Node* p)> act;
        Journal expected;
        bool runningAfter; // the whole subtree
    };
    // The exit-start phase runs top-down while everything still runs. The exit phase then runs
    // top-down again, and only P still sees a running parent.
    const Journal exits = {"P:exitStart, parent running",
                           "A:exitStart, parent running",
                           "A1:exitStart, parent running",
                           "B:exitStart, parent running",
                           "P:exit, parent running",
                           "A:exit",
                           "A1:exit",
                           "B:exit"};
    // Cleanup follows all exits in the same top-down order, and again only P sees a running
    // parent.
    Journal exitsWithCleanup = exits;
    exitsWithCleanup.insert(exitsWithCleanup.end(),
                            {"P:cleanup, parent running", "A:cleanup", "A1:cleanup", "B:cleanup"});
    // With the transition unfinished, children enter but get no finish. A parent that is not
    // running passes on no events at all.
    const Case cases[] = {
        {"added to a running parent whose transition finished",
         true,
         false,
         [](Node* root, Node* p) { root->addChild(p); },
         {"A1:enter", "A:enter", "B:enter", "P:enter, parent running", "A1:finish, parent running",
          "A:finish, parent running", "B:finish, parent running", "P:finish, parent running"},
         true},
        {"added to a running parent in transition",
         false,
         false,
         [](Node* root, Node* p) { root->addChild(p); },
         {"A1:enter", "A:enter", "B:enter", "P:enter, parent running"},
         true},
        {"added to a parent that is not running",
         true,
         false,
         [](Node*, Node* p) { Node::create()->addChild(p); },
         {},
         false},
        {"removed with cleanup", true, true, [](Node* root, Node* p) { root->removeChild(p, true); },
         exitsWithCleanup, false},
        {"removed without cleanup", true, true, [](Node* root, Node* p) { root->removeChild(p, false); },
         exits, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNode* root = make("root");
        // The root always enters, and whether it also finishes decides if added children receive
        // the finish event.
        root->onEnter();
        if (c.transitionFinished) {
            root->onEnterTransitionDidFinish();
        }
        RecordingNode* p = make("P");
        RecordingNode* a = make("A");
        a->addChild(make("A1"));
        p->addChild(a);
        p->addChild(make("B"));
        // For the removal cases P joins the root before the journal is cleared, so only the
        // removal events are compared.
        if (c.addedFirst) {
            root->addChild(p);
        }
        journal.clear();

        c.act(root, p);
        EXPECT_EQ(journal, c.expected);
        // Checks P, A and A1 for the running state after the action.
        for (const Node* node : {static_cast<Node*>(p), static_cast<Node*>(a), a->getChildByName("A1")}) {
            EXPECT_EQ(node->isRunning(), c.runningAfter) << node->getName();
        }
    }
}

// ---- scheduling and actions through the node ----

TEST_F(NodeTest, ScheduleOnceWaitsUntilTheNodeRuns) {
    RecordingNode* node = make("n");
    node->scheduleOnce(schedule_selector(RecordingNode::tick), 0.5f);
    // Twenty frames of 0.1 s are 2 s, well past the 0.5 s delay, yet nothing fires while the node
    // is detached.
    step(20);
    EXPECT_EQ(node->ticks, 0) << "a detached node's callbacks are registered paused";

    runningRoot()->addChild(node);
    // Adding to a running parent resumes the callback. Four frames are 0.4 s, still under the 0.5
    // s delay.
    step(4);
    EXPECT_EQ(node->ticks, 0) << "the delay has not passed";
    step(20);
    // It fires once although 2.4 s have passed since the node started running, because
    // scheduleOnce repeats nothing.
    EXPECT_EQ(node->ticks, 1);
}

TEST_F(NodeTest, ScheduleUpdateRunsOnlyWhileRunning) {
    RecordingNode* node = make("n");
    node->scheduleUpdate();
    step(3);
    // Registered while detached, so the callback is paused.
    EXPECT_EQ(node->updates, 0);

    RecordingNode* root = runningRoot();
    root->addChild(node);
    step(3);
    // One update per frame once the node runs under the root.
    EXPECT_EQ(node->updates, 3);

    node->unscheduleUpdate();
    step(3);
    EXPECT_EQ(node->updates, 3);
}

// Removal without cleanup pauses; adding to a running parent resumes; removal with cleanup drops.
// The scheduler steps the action manager too.
TEST_F(NodeTest, RemovalPausesOrDropsCallbacksAndActions) {
    RecordingNode* root = runningRoot();
    // A second running root, so the node can later be re-added to a different running parent.
    RecordingNode* other = runningRoot();
    RecordingNode* node = make("n");
    // The retain keeps the node alive through both removals below. The release at the end balances
    // it.
    node->retain();
    root->addChild(node);
    node->schedule(schedule_selector(RecordingNode::tick));
    node->runAction(MoveBy::create(10.0f, Vec2(100.0f, 0.0f)));
    // A zero-length frame and then a one-second frame. The ten-second MoveBy of 100 on x then
    // reaches 100 × 1/10 = 10.
    step(1, 0.0f);
    step(1, 1.0f);
    const int ticks = node->ticks;
    EXPECT_GT(ticks, 0);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f);

    // Without cleanup, the callback and action are only paused. Three more seconds move nothing,
    // and the action is still counted.
    root->removeChild(node, false);
    step(3, 1.0f);
    EXPECT_EQ(node->ticks, ticks);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    // Adding the node to another running parent resumes both, and one second more takes x from 10
    // to 20.
    other->addChild(node);
    step(1, 1.0f);
    EXPECT_GT(node->ticks, ticks);
    EXPECT_FLOAT_EQ(node->getPositionX(), 20.0f);

    // With cleanup, the callback and action are dropped. Re-adding the node to a running parent
    // brings neither back.
    other->removeChild(node, true);
    const int ticksAtCleanup = node->ticks;
    other->addChild(node);
    step(3, 1.0f);
    EXPECT_EQ(node->ticks, ticksAtCleanup);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(node->getPositionX(), 20.0f);
    node->release();
}

TEST_F(NodeTest, ActionHelpers) {
    Node* node = Node::create();
    Action* move = MoveBy::create(1.0f, Vec2(10.0f, 0.0f));
    move->setTag(3);
    // runAction returns its argument, so callers can chain or keep the pointer.
    EXPECT_EQ(node->runAction(move), move);
    node->runAction(MoveBy::create(1.0f, Vec2(0.0f, 10.0f)));
    // The node never runs, yet both actions are counted and findable, so the helpers do not depend
    // on the running state.
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);
    EXPECT_EQ(node->getActionByTag(3), move);

    node->stopActionByTag(3);
    EXPECT_EQ(node->getActionByTag(3), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    test::LogCapture capture;
    // Null is refused with one log line and returned as is.
    EXPECT_EQ(node->runAction(nullptr), nullptr);
    EXPECT_EQ(capture.count("null action"), 1);
}

// ---- destruction ----

// A node scheduled while detached and released without cleanup leaves nothing in the scheduler:
// reviving its address must not call into the freed node (ASan would report it).
TEST_F(NodeTest, DestroyedNodeLeavesNoScheduledCallbacks) {
    auto* node = RecordingNode::create("n", &journal);
    // The retain keeps the node alive after the pool is cleared, so the release below is the one
    // that destroys it.
    node->retain();
    node->scheduleUpdate();
    node->schedule(schedule_selector(RecordingNode::tick), 0.0f);
    node->scheduleOnce(schedule_selector(RecordingNode::tick), 0.1f);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // From here the pointer is only an address for the scheduler's lookups. The test never
    // dereferences it.
    Ref* stale = node;
    node->release();

    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(RecordingNode::tick), stale));
    // If any entry survived destruction, resuming it and stepping would call update or tick on
    // freed memory.
    scheduler->resumeTarget(stale);
    step(5);
}

TEST_F(NodeTest, NodeRemovedWithoutCleanupAndReleasedLeavesNoCallbacks) {
    RecordingNode* root = runningRoot();
    auto* node = RecordingNode::create("n", &journal);
    root->addChild(node);
    node->schedule(schedule_selector(RecordingNode::tick));
    node->scheduleUpdate();
    // The retain keeps the root alive after the pool clear. The node's only remaining owner is
    // then the root, so removing it without cleanup destroys it.
    root->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    Ref* stale = node;
    root->removeChild(node, false);

    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(RecordingNode::tick), stale));
    // Removal without cleanup pauses the node's callbacks. Resuming by address must find nothing
    // left to call.
    scheduler->resumeTarget(stale);
    step(5);
    root->release();
}

// The action manager's entry holds the node; stopping its actions destroys it inside the manager.
TEST_F(NodeTest, NodeDestroyedByDroppingItsActions) {
    Node* node = Node::create();
    node->runAction(MoveBy::create(1.0f, Vec2(1.0f, 0.0f)));
    PoolManager::getInstance()->getCurrentPool()->clear();
    // After the pool clear, the one remaining reference is the action manager's hold on the node.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->stopAllActions();
    // The manager's next update runs after the node was destroyed inside stopAllActions and must
    // not touch it.
    actions->update(0.1f);
}

TEST_F(NodeTest, ChildrenOutliveTheirParentUnparented) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->retain();
    // The parent was held only by the pool and is destroyed here. The child, kept by its retain,
    // survives with its parent link cleared.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

// ---- walks that change the children ----

TEST_F(NodeTest, WalksSurviveCalleesThatChangeTheChildren) {
    struct Case {
        const char* name;
        // Builds P's children A, B, C with hooks, then acts; root is running.
        std::function<void(Node* root, Node* p, std::map<std::string, RecordingNode*>& n)> act;
        std::vector<std::string> children;
        std::vector<std::string> running;
    };
    const Case cases[] = {
        {"onEnter adds siblings",
         [](Node* root, Node* p, auto& n) {
             // A's enter hook adds D and E while P's enter walk is still under way. Both are
             // expected to end up as children and running.
             n["A"]->setOnEnterCallback([p, d = n["D"], e = n["E"]] {
                 p->addChild(d);
                 p->addChild(e);
             });
             root->addChild(p);
         },
         {"A", "B", "C", "D", "E"},
         {"P", "A", "B", "C", "D", "E"}},
        {"onEnter removes the next sibling",
         [](Node* root, Node* p, auto& n) {
             // B is removed before the walk reaches it, so it is never entered and is not among
             // the children.
             n["A"]->setOnEnterCallback([p, b = n["B"]] { p->removeChild(b); });
             root->addChild(p);
         },
         {"A", "C"},
         {"P", "A", "C"}},
        {"onExit removes a sibling",
         [](Node* root, Node* p, auto& n) {
             root->addChild(p);
             // Set after P has entered, so the hook fires only during the removal below.
             n["A"]->setOnExitCallback([p, c = n["C"]] { p->removeChild(c); });
             // C is taken out of P before the exit walk reaches it. It is never told to exit and
             // is expected to still report running.
             root->removeChild(p, true);
         },
         {"A", "B"},
         {"C"}},
        {"onExit removes itself",
         [](Node* root, Node* p, auto& n) {
             root->addChild(p);
             n["B"]->setOnExitCallback([b = n["B"]] { b->removeFromParent(); });
             // B's exit hook removes B again while its removal is already under way. The
             // expectation is a single removal, with A and C left running.
             p->removeChild(n["B"]);
         },
         {"A", "C"},
         {"P", "A", "C"}},
        {"removeAllChildren while onExit removes a sibling and adds a child",
         [](Node* root, Node* p, auto& n) {
             root->addChild(p);
             // During removeAllChildren, A's exit hook removes C and adds D to the still-running
             // P. D is entered and survives as the only child.
             n["A"]->setOnExitCallback([p, c = n["C"], d = n["D"]] {
                 p->removeChild(c);
                 p->addChild(d);
             });
             p->removeAllChildren();
         },
         {"D"},
         {"P", "D"}},
        {"draw removes itself and a sibling",
         [](Node*, Node* p, auto& n) {
             n["A"]->onDraw = [p, a = n["A"], c = n["C"]] {
                 p->removeChild(c);
                 a->removeFromParent();
             };
             // A negative Z makes A draw first, so its hook changes the children before B and C
             // are reached. P was never added to the root, so nothing runs.
             n["A"]->setLocalZOrder(-1);
             p->visit(nullptr, Mat4::IDENTITY, 0);
         },
         {"B"},
         {}},
        {"cleanup removes the next sibling",
         [](Node*, Node* p, auto& n) {
             n["A"]->onCleanup = [p, b = n["B"]] {
                 p->removeChild(b);
             };
             // Cleanup is called directly on the detached P. A's hook removes B before the walk
             // reaches it.
             p->cleanup();
         },
         {"A", "C"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNode* root = runningRoot();
        RecordingNode* p = make("P");
        // D and E are made for every case but become children only if the case adds them.
        std::map<std::string, RecordingNode*> nodes;
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            nodes[name] = make(name);
        }
        for (const char* name : {"A", "B", "C"}) {
            p->addChild(nodes[name]);
        }
        c.act(root, p, nodes);
        EXPECT_EQ(namesOf(p), c.children);
        std::vector<std::string> running;
        // P is listed first, then the children in the map's alphabetical order, to match the
        // expected vectors.
        if (p->isRunning()) {
            running.push_back("P");
        }
        for (const auto& [name, node] : nodes) {
            if (node->isRunning()) {
                running.push_back(name);
            }
        }
        EXPECT_EQ(running, c.running);
        // Every child left after the changes still points back to P.
        for (Node* child : p->getChildren()) {
            EXPECT_EQ(child->getParent(), p);
        }
    }
}

// ---- enumeration ----

TEST_F(NodeTest, EnumerateChildrenByPath) {
    // root: abc(1) abc(2) abc(3) panel(10){shot(21) shot(22)} enemy1(5){enemy22(6)} x(7){abc(4)}
    Node* root = Node::create();
    // Uses the name form of addChild, so each name is set on joining the parent.
    const auto add = [](Node* parent, const char* name, int tag) {
        Node* node = Node::create();
        node->setTag(tag);
        parent->addChild(node, 0, name);
        return node;
    };
    add(root, "abc", 1);
    add(root, "abc", 2);
    add(root, "abc", 3);
    Node* panel = add(root, "panel", 10);
    add(panel, "shot", 21);
    add(panel, "shot", 22);
    add(add(root, "enemy1", 5), "enemy22", 6);
    add(add(root, "x", 7), "abc", 4);

    struct Case {
        const char* pattern;
        int stopAt; // the tag that makes the callback return true, or 0
        std::vector<int> reached;
        int logged;
    };
    // A plain name matches direct children whole, and "ab" matches nothing. A leading "//"
    // searches the whole subtree and also reaches the abc under x. Names are matched as regular
    // expressions. A pattern that fails to compile is logged once and reaches no node.
    const Case cases[] = {
        {"abc", 0, {1, 2, 3}, 0},       {"abc", 1, {1}, 0},
        {"//abc", 0, {1, 2, 3, 4}, 0},  {"//abc", 3, {1, 2, 3}, 0},
        {"a.c", 0, {1, 2, 3}, 0},       {"ab", 0, {}, 0},
        {"panel/shot", 0, {21, 22}, 0}, {"//enemy[0-9]+", 0, {5, 6}, 0},
        {"shot/..", 0, {21, 22}, 0},    {"(", 0, {}, 1},
        {"panel/[", 0, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        test::LogCapture capture;
        std::vector<int> reached;
        // Returning true from the callback stops the enumeration. With stopAt 1 only the first abc
        // is reached.
        root->enumerateChildren(c.pattern, [&](Node* node) {
            reached.push_back(node->getTag());
            return node->getTag() == c.stopAt;
        });
        EXPECT_EQ(reached, c.reached);
        EXPECT_EQ(capture.count("enumerateChildren"), c.logged);
    }
}

// ---- normalized position ----

TEST_F(NodeTest, NormalizedPositionWaitsForAParent) {
    Node* node = Node::create();
    node->setPosition(3.0f, 4.0f);
    node->setNormalizedPosition(Vec2(0.5f, 0.25f));
    // Without a parent the normalized position is left unapplied and the plain position stays.
    node->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->getPosition(), Vec2(3.0f, 4.0f))
        << "without a parent there is nothing to measure against";

    Node* parent = Node::create();
    parent->setContentSize(Size(100.0f, 40.0f));
    parent->addChild(node);
    // Applied on the visit against the parent's content size: 100 × 0.5 = 50 and 40 × 0.25 = 10.
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->getPosition(), Vec2(50.0f, 10.0f));

    parent->setContentSize(Size(200.0f, 80.0f));
    // Follows a later resize: 200 × 0.5 = 100 and 80 × 0.25 = 20.
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->getPosition(), Vec2(100.0f, 20.0f));

    // After setPosition, a resize no longer moves the node.
    node->setPosition(1.0f, 1.0f);
    parent->setContentSize(Size(10.0f, 10.0f));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->getPosition(), Vec2(1.0f, 1.0f)) << "setPosition ends the normalized position";
}

TEST_F(NodeTest, Description) {
    Node* node = Node::create();
    node->setTag(42);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 42>");
}

} // namespace
} // namespace kovra
