// The camera: default set-up, orientation, the cached view and view-projection, and registration.
#include "engine/scene/Camera.h"

#include "engine/scene/Director.h"
#include "engine/scene/Orientation.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kovra {
namespace {

// The orthographic near and far planes lie 1024 units on either side of z = 0.
constexpr float kOrthoDepth = 1024.0f;
constexpr float kFieldOfViewDegrees = 60.0f;
constexpr float kNearPlane = 10.0f;

} // namespace

Camera* Camera::_visitingCamera = nullptr;

Camera* Camera::create() {
    auto* camera = new (std::nothrow) Camera();
    if (camera == nullptr) {
        return nullptr;
    }
    camera->initDefault();
    camera->autorelease();
    return camera;
}

Camera::Camera() = default;

Camera::~Camera() {
    // Deregistering keeps the scene's camera list from holding a pointer to a destroyed camera.
    setScene(nullptr);
}

bool Camera::initDefault() {
    Director* director = Director::getInstance();
    const Size& size = director->getWinSize();
    // A zero-sized window leaves the projection untouched and still returns true. This also avoids
    // a division by zero in the aspect ratio below.
    if (size.width <= 0 || size.height <= 0) {
        return true;
    }
    switch (director->getProjection()) {
    case Director::Projection::_2D:
        // Maps window points from (0, 0) to (width, height) onto clip space, with the origin at
        // the bottom left.
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -kOrthoDepth, kOrthoDepth,
                                          &_projection);
        // The projection changed, so the cached view-projection must be recomputed.
        _viewProjectionDirty = true;
        setPosition3D(Vec3(0, 0, 0));
        setRotation3D(Vec3(0, 0, 0));
        break;
    case Director::Projection::_3D: {
        const float zEye = director->getZEye();
        // The far plane reaches half the window height past the eye distance. For a 960 × 640
        // window with a zEye of 554, it lies at 554 + 320 = 874.
        Mat4::createPerspective(kFieldOfViewDegrees, size.width / size.height, kNearPlane,
                                zEye + size.height / 2, &_projection);
        _viewProjectionDirty = true;
        // The eye sits above the window's centre at zEye and looks at that centre on the z = 0
        // plane.
        setPosition3D(Vec3(size.width / 2, size.height / 2, zEye));
        lookAt(Vec3(size.width / 2, size.height / 2, 0), Vec3(0, 1, 0));
        break;
    }
    default:
        break;
    }
    return true;
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    // The facing direction runs from the camera's position to the target.
    setRotation3D(rotationFacing(target - getPosition3D(), up));
}

void Camera::setPosition3D(const Vec3& position) {
    Node::setPosition3D(position);
    // Forces the transform dirty so getViewMatrix compares the world transform again.
    markTransformDirty();
}

const Mat4& Camera::getViewMatrix() const {
    const Mat4 world = getNodeToWorldTransform();
    // Compares the raw bytes of the current world transform with the one the view was built from.
    // The matrix is inverted only when they differ.
    if (std::memcmp(world.m, _viewInverse.m, sizeof(world.m)) != 0) {
        // A new view invalidates the cached product as well.
        _viewProjectionDirty = true;
        _viewInverse = world;
        _view = world.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    // The view is fetched first, so a moved camera sets the dirty flag before it is tested.
    const Mat4& view = getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::onEnter() {
    if (_scene == nullptr) {
        // Joins the scene above only when no scene is linked yet.
        if (Scene* scene = getScene()) {
            setScene(scene);
        }
    }
    Node::onEnter();
}

void Camera::onExit() {
    setScene(nullptr);
    Node::onExit();
}

void Camera::setScene(Scene* scene) {
    // Same scene: nothing to do, and the list stays unchanged.
    if (scene == _scene) {
        return;
    }
    if (_scene != nullptr) {
        std::vector<Camera*>& cameras = _scene->_cameras;
        const auto found = std::find(cameras.begin(), cameras.end(), this);
        if (found != cameras.end()) {
            cameras.erase(found);
        }
        _scene = nullptr;
    }
    if (scene != nullptr) {
        _scene = scene;
        std::vector<Camera*>& cameras = scene->_cameras;
        // This guard keeps at most one entry per camera in the list.
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
        }
    }
}

} // namespace kovra
