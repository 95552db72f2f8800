// What the game relies on of touch listeners: the node drawn last hears a touch first, a swallowing
// claim keeps it from the rest, invisible nodes still hear, paused ones do not, clones keep the
// handler and the swallowing, only a claimed touch is followed, and the current target is the node.
#include "engine/core/EventListenerTouch.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

// One window-sized touch area of the case.
struct Area {
    std::string name;
    int z;
    bool claims = true;
    bool swallows = true;
    bool visible = true;
    bool paused = false;
};

struct TouchCase {
    const char* name;
    std::vector<Area> areas;        // added in this order; the listener of the first is cloned for the rest
    std::vector<std::string> heard; // "name began" / "name ended", in order
};

class TouchContract : public GameTest {
protected:
    // Each area's node carries a clone of one listener, which names the area by its current target.
    void build(const std::vector<Area>& areas) {
        Scene* scene = Scene::create();
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*, Event* event) {
            const Node* node = event->getCurrentTarget();
            heard.push_back(node->getName() + " began");
            return node->getTag() != 0;
        };
        listener->onTouchEnded = [this](Touch*, Event* event) {
            heard.push_back(event->getCurrentTarget()->getName() + " ended");
        };
        for (const Area& area : areas) {
            Node* node = Node::create();
            node->setName(area.name);
            node->setTag(area.claims ? 1 : 0);
            node->setContentSize(Size(kFrameHd.width, kFrameHd.height));
            node->setVisible(area.visible);
            scene->addChild(node, area.z);
            EventListenerTouchOneByOne* own = listener->clone();
            own->setSwallowTouches(area.swallows);
            scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(own, node);
        }
        game.runScene(scene);
        for (const Area& area : areas) {
            if (area.paused) {
                scene->getChildByName(area.name)->pause();
            }
        }
    }

    std::vector<std::string> heard;
};

TEST_F(TouchContract, OrderSwallowingAndClaims) {
    const TouchCase cases[] = {
        {"the later of two at one z hears first and swallows",
         {{"under", 0}, {"over", 0}},
         {"over began", "over ended"}},
        {"a higher z hears first though added first",
         {{"top", 5}, {"bottom", 0}},
         {"top began", "top ended"}},
        {"without swallowing both hear, top first",
         {{"under", 0, true, false}, {"over", 0, true, false}},
         {"over began", "under began", "over ended", "under ended"}},
        {"a refused touch goes on and is not followed",
         {{"under", 0}, {"over", 0, false}},
         {"over began", "under began", "under ended"}},
        {"an invisible area still hears",
         {{"under", 0}, {"hidden", 0, true, true, false}},
         {"hidden began", "hidden ended"}},
        {"a paused area does not",
         {{"under", 0}, {"paused", 0, true, true, true, true}},
         {"under began", "under ended"}},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        build(c.areas);
        game.tap({500, 300});
        EXPECT_EQ(heard, c.heard);
    }
}

} // namespace
} // namespace kovra::test
