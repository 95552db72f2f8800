// Camera: the default set-up under each projection, turning towards a target, the cached view and
// view-projection, and registration with its scene.
#include "engine/scene/Camera.h"

#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

constexpr float kSide = static_cast<float>(test::kHeadlessGLWidth);

Vec3 project(const Mat4& matrix, const Vec3& point) {
    Vec4 clip;
    matrix.transformVector(Vec4(point.x, point.y, point.z, 1.0f), &clip);
    return Vec3(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
}

void expectNear(const Mat4& actual, const Mat4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

class CameraTest : public test::SceneFixture {};

// The window's corners at depth 0 land on the clip square's corners (within the 3D projection's
// 0.16 % margin), so a 2D node at z = 0 lands where the window says.
struct DefaultCase {
    Director::Projection projection;
    Vec3 position;
    float clipTolerance;
};

TEST_F(CameraTest, DefaultCameraSeesTheWindowUnderEitherProjection) {
    const float zEye = kSide / 1.1566f;
    const std::vector<DefaultCase> cases = {
        {Director::Projection::_2D, Vec3(0, 0, 0), 1e-6f},
        {Director::Projection::_3D, Vec3(kSide / 2, kSide / 2, zEye), 2e-3f},
    };
    for (const DefaultCase& row : cases) {
        SCOPED_TRACE(static_cast<int>(row.projection));
        director->setProjection(row.projection);
        Camera* camera = Camera::create();
        EXPECT_EQ(camera->getPosition3D(), row.position);
        EXPECT_EQ(camera->getRotation3D(), Vec3(0, 0, 0));

        const Mat4& viewProjection = camera->getViewProjectionMatrix();
        const Vec3 bottomLeft = project(viewProjection, Vec3(0, 0, 0));
        const Vec3 topRight = project(viewProjection, Vec3(kSide, kSide, 0));
        EXPECT_NEAR(bottomLeft.x, -1.0f, row.clipTolerance);
        EXPECT_NEAR(bottomLeft.y, -1.0f, row.clipTolerance);
        EXPECT_NEAR(topRight.x, 1.0f, row.clipTolerance);
        EXPECT_NEAR(topRight.y, 1.0f, row.clipTolerance);
        expectNear(viewProjection, director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), 1e-5f);
    }
}

TEST_F(CameraTest, CustomProjectionLeavesTheCameraAlone) {
    director->setProjection(Director::Projection::CUSTOM);
    Camera* camera = Camera::create();
    EXPECT_EQ(camera->getProjectionMatrix(), Mat4::IDENTITY);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
}

// After lookAt the view is the one the look-at matrix builds from the same eye, target and up.
struct LookAtCase {
    const char* name;
    Vec3 eye;
    Vec3 target;
    Vec3 up;
};

TEST_F(CameraTest, LookAtTurnsTheViewTowardsTheTarget) {
    const std::vector<LookAtCase> cases = {
        {"straight down the Z axis", Vec3(5, 5, 10), Vec3(5, 5, 0), Vec3(0, 1, 0)},
        {"from the right", Vec3(10, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0)},
        {"from the left, further off", Vec3(-30, 2, 0), Vec3(0, 2, 0), Vec3(0, 1, 0)},
        {"from above, tilted", Vec3(0, 10, 10), Vec3(0, 0, 0), Vec3(0, 1, 0)},
        {"from below, tilted", Vec3(0, -10, 10), Vec3(0, 0, 0), Vec3(0, 1, 0)},
    };
    for (const LookAtCase& row : cases) {
        SCOPED_TRACE(row.name);
        Camera* camera = Camera::create();
        camera->setPosition3D(row.eye);
        camera->lookAt(row.target, row.up);
        Mat4 expected;
        Mat4::createLookAt(row.eye, row.target, row.up, &expected);
        expectNear(camera->getViewMatrix(), expected, 1e-5f);
    }
}

TEST_F(CameraTest, ViewFollowsTheCameraAndItsParents) {
    director->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    const Mat4 first = camera->getViewProjectionMatrix();
    EXPECT_EQ(camera->getViewProjectionMatrix(), first);

    Node* holder = Node::create();
    holder->addChild(camera);
    holder->setPosition(10, 20);
    camera->setPosition(1, 2);
    Mat4 moved;
    Mat4::createTranslation(-11, -22, 0, &moved);
    EXPECT_EQ(camera->getViewMatrix(), moved);
    EXPECT_EQ(camera->getViewProjectionMatrix(), camera->getProjectionMatrix() * moved);
}

TEST_F(CameraTest, JoinsItsSceneOnceWhileRunning) {
    Scene* scene = Scene::create();
    Camera* camera = Camera::create();
    Node* holder = Node::create();
    holder->addChild(camera);
    scene->addChild(holder);
    EXPECT_EQ(camera->getRegisteredScene(), nullptr);

    scene->onEnter();
    EXPECT_EQ(camera->getRegisteredScene(), scene);
    camera->setScene(scene);
    EXPECT_EQ(scene->getCameras().size(), 2u);

    holder->removeFromParent();
    EXPECT_EQ(camera->getRegisteredScene(), nullptr);
    EXPECT_EQ(scene->getCameras().size(), 1u);
    scene->onExit();
}

// A scene destroyed while its cameras are still registered (it never exited) leaves no link behind
// in a camera that lives on; AddressSanitizer checks the camera's own end.
TEST_F(CameraTest, CameraOutlivingItsSceneKeepsNoLinkToIt) {
    Scene* scene = Scene::create();
    scene->retain();
    scene->onEnter();
    Camera* camera = scene->getDefaultCamera();
    camera->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    scene->release();
    EXPECT_EQ(camera->getRegisteredScene(), nullptr);
    camera->release();
}

} // namespace
} // namespace kovra
