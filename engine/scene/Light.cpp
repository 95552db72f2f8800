// Light nodes: where they stand and shine, and their place in the scene's light list.
#include "engine/scene/Light.h"

#include "engine/math/Mat4.h"
#include "engine/scene/Orientation.h"
#include "engine/scene/Scene.h"

#include <cmath>

namespace kovra {
namespace {

// Faces a direction with Y up, or Z up when the direction is (nearly) vertical.
Vec3 upFor(const Vec3& direction) {
    // Normalizing first lets the test read the vertical share directly: a light pointing straight
    // down, (0, -10, 0), normalizes to y = -1, so Z is used as up, because a Y up would be
    // parallel to such a direction.
    const Vec3 along = direction.getNormalized();
    return std::fabs(along.y) > 0.999f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
}

} // namespace

// ---- BaseLight ----

BaseLight::~BaseLight() {
    // The link is cleared by onExit, so only a light destroyed while still registered reaches the
    // scene here.
    if (_scene != nullptr) {
        _scene->removeLight(this);
    }
}

Vec3 BaseLight::getWorldPosition() const {
    // Column-major: entries 12 to 14 hold the translation, so parents' moves are included.
    const Mat4 world = getNodeToWorldTransform();
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

Vec3 BaseLight::getWorldDirection() const {
    const Mat4 world = getNodeToWorldTransform();
    // The vector is not normalized, so any scale in the node or its ancestors changes its length.
    return Vec3(-world.m[8], -world.m[9], -world.m[10]);
}

void BaseLight::onEnter() {
    // Registering only when unlinked keeps a repeated onEnter from adding the light twice.
    if (_scene == nullptr) {
        _scene = getScene();
        if (_scene != nullptr) {
            _scene->addLight(this);
        }
    }
    Node::onEnter();
}

void BaseLight::onExit() {
    if (_scene != nullptr) {
        // The light leaves the list before the children exit, while _scene still points at the
        // scene.
        _scene->removeLight(this);
        _scene = nullptr;
    }
    Node::onExit();
}

void BaseLight::setDirection(const Vec3& direction) {
    setRotation3D(rotationFacing(direction, upFor(direction)));
}

void BaseLight::finishCreate(const Color3B& color) {
    // Set through Node::setColor, so the displayed colour, which getLightColor returns, follows
    // any cascade.
    setColor(color);
    autorelease();
}

// ---- the kinds ----

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color) {
    auto* light = new DirectionLight();
    light->setDirection(direction);
    light->finishCreate(color);
    return light;
}

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range) {
    auto* light = new PointLight();
    light->setPosition3D(position);
    light->setRange(range);
    light->finishCreate(color);
    return light;
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range) {
    auto* light = new SpotLight();
    light->setDirection(direction);
    light->setPosition3D(position);
    light->setInnerAngle(innerAngle);
    light->setOuterAngle(outerAngle);
    light->setRange(range);
    light->finishCreate(color);
    return light;
}

void SpotLight::setInnerAngle(float angle) {
    // Only the cosine is kept: a half-angle of pi/3 is stored as 0.5, and getting it back needs
    // acos.
    setCosInnerAngle(std::cos(angle));
}

void SpotLight::setOuterAngle(float angle) {
    setCosOuterAngle(std::cos(angle));
}

AmbientLight* AmbientLight::create(const Color3B& color) {
    auto* light = new AmbientLight();
    light->finishCreate(color);
    return light;
}

} // namespace kovra
