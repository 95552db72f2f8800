// Lights: scene-graph nodes that light the meshes of the scene they are in.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec3.h"
#include "engine/renderer/LightSource.h"
#include "engine/scene/Node.h"

namespace kovra {

// A light is a node: its colour is the node's displayed colour, its position and direction follow
// the node's transform (a light shines along its -Z axis). While in the running scene it is among
// the lights the scene hands to the renderer. Main thread only.
class BaseLight : public Node, public LightSource {
public:
    // Leaves the scene's light list if it is still in one.
    ~BaseLight() override;

    Color3B getLightColor() const override { return getDisplayedColor(); }
    // The translation of the node-to-world transform.
    Vec3 getWorldPosition() const override;
    // The negated third column of the node-to-world transform.
    Vec3 getWorldDirection() const override;

    // Joins the scene's lights on entering and leaves them on exiting.
    void onEnter() override;
    void onExit() override;

protected:
    BaseLight() = default;
    // Turns the node so that it shines along the direction (in its parent's space).
    void setDirection(const Vec3& direction);
    void finishCreate(const Color3B& color);

private:
    friend class Scene; // clears the link of lights still registered when it is destroyed

    Scene* _scene = nullptr; // the scene whose light list holds this light; not retained
};

class DirectionLight : public BaseLight {
public:
    // Autoreleased.
    static DirectionLight* create(const Vec3& direction, const Color3B& color);
    Type getLightType() const override { return Type::DIRECTIONAL; }
    using BaseLight::setDirection;
    Vec3 getDirectionInWorld() const { return getWorldDirection(); }

private:
    DirectionLight() = default;
};

class PointLight : public BaseLight {
public:
    // Autoreleased.
    static PointLight* create(const Vec3& position, const Color3B& color, float range);
    Type getLightType() const override { return Type::POINT; }

private:
    PointLight() = default;
};

class SpotLight : public BaseLight {
public:
    // Autoreleased; the cone's half-angles in radians.
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range);
    Type getLightType() const override { return Type::SPOT; }
    using BaseLight::setDirection;
    Vec3 getDirectionInWorld() const { return getWorldDirection(); }
    // Half-angles in radians; the light keeps their cosines.
    void setInnerAngle(float angle);
    void setOuterAngle(float angle);

private:
    SpotLight() = default;
};

// Light from everywhere: only its colour and intensity count.
class AmbientLight : public BaseLight {
public:
    // Autoreleased.
    static AmbientLight* create(const Color3B& color);
    Type getLightType() const override { return Type::AMBIENT; }

private:
    AmbientLight() = default;
};

} // namespace kovra
