// Scene: its size and place, its render passes per camera (order, masks, flushing, cameras that come
// and go during a pass), a frame drawn through the director read back from the surface, and the
// bodies its physics world hears of.
#include "engine/scene/Scene.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/PhysicsHooks.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ProtectedNode.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Journal = std::vector<std::string>;

// Reads the camera whose pass is under way at the moment of the call, so the same probe can record
// different flags in different passes, or "none" outside any pass.
std::string visitingFlag() {
    const Camera* camera = Camera::getVisitingCamera();
    return camera != nullptr ? std::to_string(camera->getCameraFlag()) : "none";
}

// Writes "name visited in F" when drawn during the pass of the camera of flag F, and "name drawn in
// F" when the renderer runs its command: a pass that flushes the renderer shows both under its flag.
class PassProbe : public Node {
public:
    static PassProbe* create(const std::string& name, Journal* journal, uint16_t cameraMask) {
        auto* probe = new PassProbe(journal);
        probe->setName(name);
        probe->setCameraMask(cameraMask);
        probe->autorelease();
        return probe;
    }

    // The visit is written at once and the command is only queued; onDraw runs inside the visit so
    // a case can change the scene's cameras in the middle of a pass.
    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        _journal->push_back(getName() + " visited in " + visitingFlag());
        renderer->addCommand(&_command);
        if (onDraw) {
            onDraw();
        }
    }

    std::function<void()> onDraw;

private:
    // The command reads the visiting camera when the renderer runs it, so its flag shows which
    // pass flushed it.
    explicit PassProbe(Journal* journal) : _journal(journal) {
        _command.func = [this] {
            _journal->push_back(getName() + " drawn in " + visitingFlag());
        };
    }

    Journal* _journal;
    // One command per probe, queued again on every draw.
    CustomCommand _command;
};

// The flag is set before the camera is added; the camera joins the scene's list only once the
// scene has entered.
Camera* addCamera(Scene* scene, uint16_t flag) {
    Camera* camera = Camera::create();
    camera->setCameraFlag(flag);
    scene->addChild(camera);
    return camera;
}

class SceneTest : public test::SceneFixture {};

TEST_F(SceneTest, FillsTheWindowFromTheOrigin) {
    Scene* scene = Scene::create();
    EXPECT_EQ(scene->getContentSize(), Size(test::kHeadlessGLWidth, test::kHeadlessGLHeight));
    EXPECT_EQ(scene->getBoundingBox().origin, Vec2::ZERO);
    EXPECT_EQ(scene->getScene(), scene);
    // A scene never given a tag reports -1 in its description.
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = -1>");
    // The default camera exists from creation and is a child of the scene.
    ASSERT_NE(scene->getDefaultCamera(), nullptr);
    EXPECT_EQ(scene->getDefaultCamera()->getParent(), scene);
}

struct ScenePassCase {
    const char* name;
    std::function<void(Scene*, Journal*)> build;
    // Whether onEnter is called; renders is how many times render() runs.
    bool enter;
    int renders;
    Journal expected;
};

TEST_F(SceneTest, RendersOnePassPerCameraWithTheDefaultCameraLast) {
    const std::vector<ScenePassCase> cases = {
        {"a scene that has not entered",
         [](Scene* scene, Journal* journal) { scene->addChild(PassProbe::create("a", journal, 1)); },
         false,
         1,
         {}},
        {"the default camera alone",
         [](Scene* scene, Journal* journal) { scene->addChild(PassProbe::create("a", journal, 1)); },
         true,
         2,
         {"a visited in 1", "a drawn in 1", "a visited in 1", "a drawn in 1"}},
        {"a node of mask 2 under the default camera, with a child of mask 1",
         [](Scene* scene, Journal* journal) {
             // The parent's mask 2 hides it from the default camera, but its child of mask 1 is
             // still drawn and flushed in that pass.
             PassProbe* parent = PassProbe::create("parent", journal, 2);
             parent->addChild(PassProbe::create("child", journal, 1));
             scene->addChild(parent);
         },
         true,
         1,
         {"child visited in 1", "child drawn in 1"}},
        {"a second camera of flag 2 renders first",
         [](Scene* scene, Journal* journal) {
             // Mask 3 covers flags 1 and 2, so the probe is drawn in both passes, the extra
             // camera's first and the default one's last.
             scene->addChild(PassProbe::create("a", journal, 3));
             addCamera(scene, 2);
         },
         true,
         1,
         {"a visited in 2", "a drawn in 2", "a visited in 1", "a drawn in 1"}},
        {"a camera added and another removed during a pass",
         [](Scene* scene, Journal* journal) {
             // Mask 15 covers flags 1, 2, 4 and 8, so every camera in this case draws the probe.
             PassProbe* probe = PassProbe::create("a", journal, 15);
             scene->addChild(probe);
             Camera* leaving = addCamera(scene, 2);
             addCamera(scene, 4);
             // The flag is captured by value and the lambda is mutable, so the change is kept in
             // the stored function and the camera swap happens only once.
             probe->onDraw = [scene, leaving, gone = false]() mutable {
                 if (!gone && Camera::getVisitingCamera() == leaving) {
                     gone = true;
                     leaving->removeFromParent();
                     // The first render still finishes the removed camera's pass under flag 2 and
                     // picks up the new camera 8 before the default; the second render runs 4, 8,
                     // then 1.
                     addCamera(scene, 8);
                 }
             };
         },
         true,
         2,
         {"a visited in 2", "a drawn in 2", "a visited in 4", "a drawn in 4", "a visited in 8",
          "a drawn in 8", "a visited in 1", "a drawn in 1", "a visited in 4", "a drawn in 4",
          "a visited in 8", "a drawn in 8", "a visited in 1", "a drawn in 1"}},
    };
    for (const ScenePassCase& row : cases) {
        SCOPED_TRACE(row.name);
        Journal journal;
        Scene* scene = Scene::create();
        row.build(scene, &journal);
        if (row.enter) {
            scene->onEnter();
        }
        for (int i = 0; i < row.renders; ++i) {
            scene->render(director->getRenderer());
        }
        EXPECT_EQ(journal, row.expected);
        // Every render leaves no visiting camera behind.
        EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
        if (row.enter) {
            scene->onExit();
        }
        // Releases this row's scene and probes before the next row builds its own.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(SceneTest, CamerasJoinOnEnterAndLeaveAtOnce) {
    Scene* scene = Scene::create();
    Camera* second = addCamera(scene, 2);
    // Before the scene enters, no camera is registered, the default one included.
    EXPECT_TRUE(scene->getCameras().empty());

    scene->onEnter();
    // On entry the default camera comes first, then the others in the order they were added.
    EXPECT_EQ(scene->getCameras(), std::vector<Camera*>({scene->getDefaultCamera(), second}));
    EXPECT_EQ(second->getRegisteredScene(), scene);

    // Leaving the tree unregisters the camera at once, without waiting for the scene to exit.
    second->removeFromParent();
    EXPECT_EQ(scene->getCameras(), std::vector<Camera*>({scene->getDefaultCamera()}));
    EXPECT_EQ(second->getRegisteredScene(), nullptr);

    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
}

TEST_F(SceneTest, ProjectionChangeResetsTheDefaultCamera) {
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
    director->setProjection(Director::Projection::_3D);
    // Under 3D the default camera sits over the centre of the 256 × 256 window at the director's
    // eye distance; under 2D it goes back to the origin.
    EXPECT_EQ(camera->getPosition3D(), Vec3(128, 128, director->getZEye()));
}

// A full-window blue layer with a red one over its left half, drawn by the director under the
// default 3D projection.
TEST_F(SceneTest, DirectorDrawsTheRunningSceneIntoTheWindow) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    // The red layer covers x from 0 to 128 over the full height, so x 64 reads red and x 192 and x
    // 250 read blue.
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 128, 256));
    runAndDraw(scene);

    EXPECT_EQ(test::readPixel(64, 128), Color4B(255, 0, 0, 255));
    EXPECT_EQ(test::readPixel(192, 128), Color4B(0, 0, 255, 255));
    EXPECT_EQ(test::readPixel(250, 5), Color4B(0, 0, 255, 255));
    // The two layers are drawn as two batches with eight vertices between them.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 8);
}

// The tag lets the recording world say which body it was given.
class TaggedBody : public PhysicsBody {
public:
    explicit TaggedBody(int tag) : _tag(tag) {}
    int getTag() const { return _tag; }

private:
    int _tag;
};

// A world that writes down what the scene asks of it.
class RecordingWorld : public PhysicsWorld {
public:
    // The call list is held by reference and must outlive the world; the destructor writes
    // "deleted", so a test sees when the scene deletes it.
    RecordingWorld(std::vector<std::string>& calls, bool autoStep) : _calls(calls), _autoStep(autoStep) {}
    ~RecordingWorld() override { _calls.push_back("deleted"); }
    void addBody(PhysicsBody* body) override {
        body->setWorld(this);
        // The cast assumes every body reaching this world is a TaggedBody, which holds for every
        // body made in this file.
        _calls.push_back("add " + std::to_string(static_cast<TaggedBody*>(body)->getTag()));
    }
    void removeBody(PhysicsBody* body) override {
        body->setWorld(nullptr);
        _calls.push_back("remove " + std::to_string(static_cast<TaggedBody*>(body)->getTag()));
    }
    bool isAutoStep() const override { return _autoStep; }
    // std::to_string prints six decimals, so a step of 0.5 is written as "step 0.500000".
    void step(float delta) override { _calls.push_back("step " + std::to_string(delta)); }

private:
    std::vector<std::string>& _calls;
    bool _autoStep;
};

// new gives the body one reference and the node takes its own, so releasing here leaves the node
// as its only holder.
Node* nodeWithBody(int tag) {
    Node* node = Node::create();
    auto* body = new TaggedBody(tag);
    node->setPhysicsBody(body);
    body->release();
    return node;
}

// A scene with a world adds the bodies of what joins it, each node before its children, and steps
// the world with its own update when the world asks for it; the scene deletes the world.
TEST_F(SceneTest, APhysicsWorldHearsOfBodiesAndSteps) {
    for (const bool autoStep : {true, false}) {
        SCOPED_TRACE(autoStep ? "stepping itself" : "stepped by hand");
        std::vector<std::string> calls;
        {
            Scene* scene = Scene::create();
            // Retained so that the scene outlives the pool clear below; the release at 947 and
            // that clear together delete it, and with it the world.
            scene->retain();
            // A body already under the scene when the world is set is never added, and so is never
            // removed either.
            scene->addChild(nodeWithBody(9)); // before the world: not added
            scene->setPhysicsWorld(new RecordingWorld(calls, autoStep));
            Node* parent = nodeWithBody(1);
            Node* between = Node::create();
            parent->addChild(between);
            between->addChild(nodeWithBody(2));
            parent->addChild(nodeWithBody(3));
            // The subtree joins in one go, each node before its children: 1, then 2 through the
            // body-less node in between, then 3.
            scene->addChild(parent, 0, "parent");
            scene->addChild(nodeWithBody(4));
            // The world is stepped with the scene's delta only when isAutoStep() is true.
            scene->update(0.5f);
            // The removal lines for 1 to 4 all come after the step, and "deleted" comes last.
            parent->removeFromParent();
            scene->release();
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        std::vector<std::string> expected = {"add 1", "add 2", "add 3", "add 4"};
        if (autoStep) {
            expected.push_back("step 0.500000");
        }
        expected.insert(expected.end(), {"remove 1", "remove 2", "remove 3", "remove 4", "deleted"});
        EXPECT_EQ(calls, expected);
    }
}

// Bodies join the world however they come under the scene: below one of its children, as a protected
// child, or set on a node already there; and each leaves it before the scene deletes it. Outside a
// scene with a world nothing is added.
TEST_F(SceneTest, BodiesComingUnderAPhysicsSceneAnyWayJoinItsWorld) {
    struct Way {
        const char* name;
        std::function<void(Node* inScene)> bring;
        std::vector<std::string> added;
    };
    const Way ways[] = {
        {"a child's child", [](Node* inScene) { inScene->addChild(nodeWithBody(1)); }, {"add 1"}},
        {"a child with a child of its own",
         [](Node* inScene) {
             Node* parent = nodeWithBody(1);
             parent->addChild(nodeWithBody(2));
             inScene->addChild(parent, 0, "named");
         },
         {"add 1", "add 2"}},
        {"a protected child",
         [](Node* inScene) {
             ProtectedNode* composite = ProtectedNode::create();
             inScene->addChild(composite);
             Node* part = nodeWithBody(1);
             part->addChild(nodeWithBody(2));
             composite->addProtectedChild(part);
         },
         {"add 1", "add 2"}},
        {"a body set in place",
         [](Node* inScene) {
             auto* body = new TaggedBody(1);
             inScene->setPhysicsBody(body);
             body->release();
         },
         {"add 1"}},
        {"outside the scene",
         [](Node*) {
             ProtectedNode* composite = ProtectedNode::create();
             composite->addChild(nodeWithBody(1));
             composite->addProtectedChild(nodeWithBody(2));
         },
         {}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        std::vector<std::string> calls;
        Scene* scene = Scene::create();
        // The scene is never entered, so bodies join the world as they are added, not on onEnter.
        scene->setPhysicsWorld(new RecordingWorld(calls, false));
        Node* inScene = Node::create();
        scene->addChild(inScene);
        way.bring(inScene);
        EXPECT_EQ(calls, way.added);
        // The pool held the only reference to the scene, so clearing it removes the bodies in the
        // order they were added and then deletes the world.
        PoolManager::getInstance()->getCurrentPool()->clear();
        std::vector<std::string> whole = way.added;
        for (const std::string& added : way.added) {
            // "add 1" becomes "remove 1" by keeping what follows the "add" prefix.
            whole.push_back("remove" + added.substr(std::string("add").size()));
        }
        whole.push_back("deleted");
        EXPECT_EQ(calls, whole);
    }
}

} // namespace
} // namespace kovra
