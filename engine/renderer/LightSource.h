// What a mesh's lighting reads of a light; the scene's light nodes are lights of this kind.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec3.h"

#include <cstdint>

namespace kovra {

// A light's kind and settings. A mesh command takes the lights that are enabled and whose flag
// shares a bit with its light mask.
class LightSource {
public:
    enum class Type : int {
        DIRECTIONAL = 0,
        POINT = 1,
        SPOT = 2,
        AMBIENT = 3,
    };

    virtual ~LightSource() = default;

    virtual Type getLightType() const = 0;
    // The colour it sheds, before its intensity.
    virtual Color3B getLightColor() const = 0;
    virtual Vec3 getWorldPosition() const = 0;
    // Where it shines, in world space; directional and spot lights.
    virtual Vec3 getWorldDirection() const = 0;

    float getIntensity() const { return _intensity; }
    void setIntensity(float intensity) { _intensity = intensity; }
    uint32_t getLightFlag() const { return _lightFlag; }
    void setLightFlag(uint32_t flag) { _lightFlag = flag; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    // Point and spot lights reach this far.
    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }
    // Spot lights: full strength inside the inner cone, none outside the outer one.
    float getCosInnerAngle() const { return _cosInnerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

protected:
    void setCosInnerAngle(float cosine) { _cosInnerAngle = cosine; }
    void setCosOuterAngle(float cosine) { _cosOuterAngle = cosine; }

private:
    float _intensity = 1.0f;
    uint32_t _lightFlag = 1;
    bool _enabled = true;
    float _range = 0.0f;
    float _cosInnerAngle = 1.0f;
    float _cosOuterAngle = 1.0f;
};

} // namespace kovra
