// The camera: default set-up, orientation, the cached view and view-projection, and registration.
#include "engine/scene/Camera.h"

#include "engine/math/Quaternion.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace kovra {
namespace {

constexpr float kOrthoDepth = 1024.0f;
constexpr float kFieldOfViewDegrees = 60.0f;
constexpr float kNearPlane = 10.0f;
constexpr float kRadiansToDegrees = 57.29578f;

// The Euler angles (radians) of a unit quaternion, X then Y then Z.
Vec3 eulerAngles(const Quaternion& q) {
    const float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    const float ax = static_cast<float>(std::asin(std::clamp(static_cast<double>(sinX), -1.0, 1.0)));
    const float ay =
        static_cast<float>(std::atan2(static_cast<double>(2.0f * (q.w * q.y + q.x * q.z)),
                                      static_cast<double>(1.0f - 2.0f * (q.x * q.x + q.y * q.y))));
    const float az =
        static_cast<float>(std::atan2(static_cast<double>(2.0f * (q.w * q.z + q.x * q.y)),
                                      static_cast<double>(1.0f - 2.0f * (q.x * q.x + q.z * q.z))));
    return Vec3(ax, ay, az);
}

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
    setScene(nullptr);
}

bool Camera::initDefault() {
    Director* director = Director::getInstance();
    const Size& size = director->getWinSize();
    if (size.width <= 0 || size.height <= 0) {
        return true;
    }
    switch (director->getProjection()) {
    case Director::Projection::_2D:
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -kOrthoDepth, kOrthoDepth,
                                          &_projection);
        _viewProjectionDirty = true;
        setPosition3D(Vec3(0, 0, 0));
        setRotation3D(Vec3(0, 0, 0));
        break;
    case Director::Projection::_3D: {
        const float zEye = director->getZEye();
        Mat4::createPerspective(kFieldOfViewDegrees, size.width / size.height, kNearPlane,
                                zEye + size.height / 2, &_projection);
        _viewProjectionDirty = true;
        setPosition3D(Vec3(size.width / 2, size.height / 2, zEye));
        lookAt(Vec3(size.width / 2, size.height / 2, 0), Vec3(0, 1, 0));
        break;
    }
    default:
        break;
    }
    return true;
}

// The rotation that turns the camera's -Z axis towards the target goes through a quaternion into
// the node's three rotation angles.
void Camera::lookAt(const Vec3& target, const Vec3& up) {
    const Vec3 u = up.getNormalized();
    const Vec3 z = (getPosition3D() - target).getNormalized();
    Vec3 x;
    Vec3::cross(u, z, &x);
    x.normalize();
    Vec3 y;
    Vec3::cross(z, x, &y);
    y.normalize();
    const Mat4 rotation(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, 0, 0, 0, 1);
    Quaternion q;
    Quaternion::createFromRotationMatrix(rotation, &q);
    setRotation3D(eulerAngles(q) * kRadiansToDegrees);
}

void Camera::setPosition3D(const Vec3& position) {
    Node::setPosition3D(position);
    markTransformDirty();
}

const Mat4& Camera::getViewMatrix() const {
    const Mat4 world = getNodeToWorldTransform();
    if (std::memcmp(world.m, _viewInverse.m, sizeof(world.m)) != 0) {
        _viewProjectionDirty = true;
        _viewInverse = world;
        _view = world.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    const Mat4& view = getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::onEnter() {
    if (_scene == nullptr) {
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
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
        }
    }
}

} // namespace kovra
