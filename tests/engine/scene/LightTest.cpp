// Light nodes: where they stand and shine in the world, and the scene handing them to the renderer
// for its passes while they are in it.
#include "engine/scene/Light.h"

#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra {
namespace {

// The angles go through degrees in single precision.
void expectNear(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// Records, when the renderer runs its command, how many lights the renderer holds.
class LightCounter : public Node {
public:
    static LightCounter* create() {
        auto* counter = new LightCounter();
        counter->autorelease();
        return counter;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override { renderer->addCommand(&_command); }

    std::vector<std::size_t> counts;

private:
    LightCounter() {
        _command.func = [this] {
            counts.push_back(Renderer::getCurrent()->getLights().size());
        };
    }

    CustomCommand _command;
};

class LightTest : public test::SceneFixture {};

TEST_F(LightTest, LightsShineAlongTheirDirectionInTheWorld) {
    for (const Vec3& direction :
         {Vec3(1, 0, 0), Vec3(0, -1, 0), Vec3(0, 1, 0), Vec3(0, 0, -1), Vec3(1, 1, -1)}) {
        SCOPED_TRACE(testing::Message() << direction.x << " " << direction.y << " " << direction.z);
        expectNear(DirectionLight::create(direction, Color3B::WHITE)->getDirectionInWorld(),
                   direction.getNormalized());
    }

    Node* parent = Node::create();
    parent->setPosition(10, 20);
    parent->setRotation3D(Vec3(30, 60, 0));
    SpotLight* spot = SpotLight::create(Vec3(1, 0, 0), Vec3(1, 2, 3), Color3B::WHITE, 0.2f, 0.4f, 50);
    parent->addChild(spot);
    Vec4 expected(1, 0, 0, 0);
    parent->getNodeToWorldTransform().transformVector(&expected);
    expectNear(spot->getDirectionInWorld().getNormalized(), Vec3(expected.x, expected.y, expected.z));
    EXPECT_FLOAT_EQ(spot->getCosInnerAngle(), std::cos(0.2f));
    EXPECT_FLOAT_EQ(spot->getCosOuterAngle(), std::cos(0.4f));

    PointLight* lamp = PointLight::create(Vec3(1, 2, 3), Color3B(10, 20, 30), 40);
    Node* mover = Node::create();
    mover->setPosition(10, 20);
    mover->addChild(lamp);
    expectNear(lamp->getWorldPosition(), Vec3(11, 22, 3));
    EXPECT_EQ(lamp->getLightColor(), Color3B(10, 20, 30));
    EXPECT_EQ(lamp->getLightType(), LightSource::Type::POINT);
    EXPECT_FLOAT_EQ(lamp->getRange(), 40);
}

// The lights in the running scene reach the renderer during its passes, and only then.
TEST_F(LightTest, TheSceneHandsItsLightsToTheRendererInItsPasses) {
    Scene* scene = Scene::create();
    LightCounter* counter = LightCounter::create();
    AmbientLight* ambient = AmbientLight::create(Color3B::WHITE);
    Node* holder = Node::create();
    holder->addChild(DirectionLight::create(Vec3(0, 0, -1), Color3B::RED));
    scene->addChild(counter);
    scene->addChild(ambient);
    scene->addChild(holder);
    EXPECT_TRUE(scene->getLights().empty()); // not entered yet
    runAndDraw(scene);
    EXPECT_EQ(scene->getLights().size(), 2u);
    EXPECT_EQ(counter->counts, std::vector<std::size_t>{2});
    EXPECT_TRUE(director->getRenderer()->getLights().empty());

    ambient->removeFromParent();
    frame();
    EXPECT_EQ(counter->counts, (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(scene->getLights().size(), 1u);
}

} // namespace
} // namespace kovra
