// What the game's screens rely on of actions, pausing and labels: trailing instant actions run in the
// step their sequence's timed part ends, a zero-length fade applies whole, the ease-out curve,
// pausing a node leaves its children running, and letters past the end of a text are null.
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

class ActionContract : public GameTest {
protected:
    Node* runningNode() {
        Node* node = Node::create();
        game.runNode(node);
        return node;
    }
};

TEST_F(ActionContract, TrailingInstantActionsRunInTheStepTheTimedPartEnds) {
    Node* node = runningNode();
    std::vector<std::string> calls;
    node->runAction(Sequence::create(DelayTime::create(0.25f),
                                     CallFunc::create([&] { calls.push_back("first"); }), Hide::create(),
                                     CallFunc::create([&] { calls.push_back("second"); }), nullptr));
    game.step(0.125f);
    game.step(0.125f);
    EXPECT_TRUE(calls.empty());
    game.step(0.125f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(node->isVisible());
}

// As with timers, an action's first step only starts its clock; a zero-length fade then applies whole at
// the first counted step, with no frame showing a value in between.
TEST_F(ActionContract, AZeroLengthFadeAppliesWholeAtTheFirstCountedStep) {
    Node* node = runningNode();
    node->runAction(FadeTo::create(0.0f, 100));
    game.step();
    EXPECT_EQ(node->getOpacity(), 255);
    game.step();
    EXPECT_EQ(node->getOpacity(), 100);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionContract, EaseOutProgressIsTToTheOneOverRate) {
    Node* node = runningNode();
    node->runAction(EaseOut::create(MoveTo::create(1.0f, Vec2(100, 0)), 2.0f));
    game.step(0.125f); // starts the action
    game.step(0.25f);
    EXPECT_NEAR(node->getPositionX(), 100.0f * std::pow(0.25f, 0.5f), 0.01f);
}

TEST_F(ActionContract, PausingANodeLeavesItsChildrenRunning) {
    Node* parent = runningNode();
    Node* child = Node::create();
    parent->addChild(child);
    parent->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    child->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    parent->pause();
    game.advance(0.5f);
    EXPECT_EQ(parent->getPositionX(), 0.0f);
    EXPECT_GT(child->getPositionX(), 0.0f);
}

TEST_F(ActionContract, LettersPastTheEndOfTheTextAreNull) {
    game.launch();
    Label* label = Label::createWithBMFont("mainFont.fnt", "AB");
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->getLetter(0), nullptr);
    EXPECT_NE(label->getLetter(1), nullptr);
    EXPECT_EQ(label->getLetter(2), nullptr);
    EXPECT_EQ(label->getLetter(-1), nullptr);
}

} // namespace
} // namespace kovra::test
