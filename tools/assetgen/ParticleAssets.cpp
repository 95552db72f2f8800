// The particle lists as a table of designs: one row per effect, expanded into one list per panel
// letter for the directional hit effects, written with the engine's property-list writer.
#include "tools/assetgen/ParticleAssets.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/ParticleTextures.h"

#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/platform/PropertyList.h"

#include <cmath>
#include <optional>
#include <string>

namespace kovra::assetgen {
namespace {

constexpr int kGravityEmitter = 0;
constexpr int kBlendOne = 1;
constexpr int kBlendSourceAlpha = 770;
constexpr int kBlendOneMinusSourceAlpha = 771;
constexpr float kUpward = 90.0f; // angle of the lists whose direction the code sets or that fly everywhere

struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

constexpr Colour kOpaqueWhite{1.0f, 1.0f, 1.0f, 1.0f};

// One effect. Strike bursts emit `burst` particles over `duration`: the emission rate this needs
// (maxParticles / life) is high enough that the first frame already emits, so an auto-removed
// system is never found empty while it is still meant to emit.
struct ParticleDesign {
    std::string_view name; // the list, or the stem of the lists followed by a panel letter
    bool byLetter = false; // one list per panel letter, flying toward that panel
    ParticleTexture texture = ParticleTexture::Soft;
    bool additive = false;
    int burst = 0;
    float duration = 0.0f;
    float life = 0.0f;
    float lifeVariance = 0.0f;
    float angleVariance = 0.0f;
    float speed = 0.0f;
    float speedVariance = 0.0f;
    float gravity = 0.0f;            // downward
    float radialAcceleration = 0.0f; // negative: the burst slows as it spreads
    float startSize = 0.0f;
    float startSizeVariance = 0.0f;
    float finishSize = 0.0f;
    float finishSizeVariance = 0.0f;
    float spinVariance = 0.0f;     // degrees, at birth and at death
    bool alongFlight = false;      // the texture's +x turned along the flight
    float positionVariance = 0.0f; // around the emitter, both axes
    Colour start{};
    Colour startVariance{};
    Colour finish{};
    Colour finishVariance{};
};

// clang-format off
// Sizes, speeds and accelerations in master points. The button and paintball colours are replaced
// by the game, so those are white and fade by shrinking.
constexpr ParticleDesign kDesigns[] = {
    {.name = "button", .texture = ParticleTexture::Soft, .burst = 12, .duration = 0.1f, .life = 0.4f,
     .lifeVariance = 0.1f, .angleVariance = 30.0f, .speed = 320.0f, .speedVariance = 120.0f,
     .radialAcceleration = -300.0f, .startSize = 26.0f, .startSizeVariance = 8.0f, .finishSize = 6.0f,
     .finishSizeVariance = 3.0f, .positionVariance = 6.0f, .start = kOpaqueWhite, .finish = kOpaqueWhite},
    {.name = "lazorzWirebody", .texture = ParticleTexture::Laser, .additive = true, .burst = 36, .duration = 0.1f,
     .life = 0.45f, .lifeVariance = 0.15f, .angleVariance = 180.0f, .speed = 420.0f, .speedVariance = 160.0f,
     .radialAcceleration = -350.0f, .startSize = 40.0f, .startSizeVariance = 12.0f, .finishSize = 8.0f,
     .finishSizeVariance = 3.0f, .spinVariance = 180.0f, .positionVariance = 10.0f,
     .start = {0.55f, 1.0f, 0.85f, 1.0f}, .startVariance = {0.15f, 0.0f, 0.15f, 0.0f},
     .finish = {0.15f, 0.83f, 0.92f, 0.0f}},
    {.name = "pistols", .byLetter = true, .texture = ParticleTexture::Spark, .burst = 24, .duration = 0.12f,
     .life = 0.35f, .lifeVariance = 0.1f, .angleVariance = 28.0f, .speed = 650.0f, .speedVariance = 250.0f,
     .gravity = 1500.0f, .startSize = 26.0f, .startSizeVariance = 5.0f, .finishSize = 10.0f,
     .finishSizeVariance = 3.0f, .alongFlight = true, .positionVariance = 4.0f,
     .start = {1.0f, 0.92f, 0.35f, 1.0f}, .startVariance = {0.0f, 0.06f, 0.2f, 0.0f},
     .finish = {0.99f, 0.5f, 0.02f, 0.25f}, .finishVariance = {0.0f, 0.1f, 0.0f, 0.0f}},
    {.name = "paintball", .byLetter = true, .texture = ParticleTexture::Paint, .burst = 18, .duration = 0.1f,
     .life = 0.5f, .lifeVariance = 0.15f, .angleVariance = 30.0f, .speed = 520.0f, .speedVariance = 200.0f,
     .gravity = 1800.0f, .startSize = 28.0f, .startSizeVariance = 10.0f, .finishSize = 12.0f,
     .finishSizeVariance = 4.0f, .alongFlight = true, .positionVariance = 6.0f, .start = kOpaqueWhite,
     .finish = kOpaqueWhite},
    {.name = "shotgun", .byLetter = true, .texture = ParticleTexture::Spark, .burst = 40, .duration = 0.08f,
     .life = 0.28f, .lifeVariance = 0.08f, .angleVariance = 40.0f, .speed = 850.0f, .speedVariance = 300.0f,
     .gravity = 900.0f, .startSize = 20.0f, .startSizeVariance = 4.0f, .finishSize = 8.0f,
     .finishSizeVariance = 2.0f, .alongFlight = true, .positionVariance = 10.0f,
     .start = {1.0f, 0.85f, 0.4f, 1.0f}, .startVariance = {0.0f, 0.08f, 0.2f, 0.0f},
     .finish = {0.99f, 0.3f, 0.05f, 0.25f}},
    {.name = "lazorz", .byLetter = true, .texture = ParticleTexture::Laser, .additive = true, .burst = 28,
     .duration = 0.1f, .life = 0.4f, .lifeVariance = 0.15f, .angleVariance = 35.0f, .speed = 480.0f,
     .speedVariance = 200.0f, .radialAcceleration = -400.0f, .startSize = 40.0f, .startSizeVariance = 12.0f,
     .finishSize = 8.0f, .finishSizeVariance = 3.0f, .spinVariance = 180.0f, .positionVariance = 8.0f,
     .start = {0.3f, 1.0f, 0.55f, 1.0f}, .startVariance = {0.1f, 0.0f, 0.35f, 0.0f},
     .finish = {0.15f, 0.83f, 0.92f, 0.0f}, .finishVariance = {0.05f, 0.1f, 0.05f, 0.0f}},
    {.name = "uzi", .byLetter = true, .texture = ParticleTexture::Puff, .burst = 8, .duration = 0.1f,
     .life = 0.22f, .lifeVariance = 0.05f, .angleVariance = 30.0f, .speed = 260.0f, .speedVariance = 90.0f,
     .radialAcceleration = -300.0f, .startSize = 36.0f, .startSizeVariance = 8.0f, .finishSize = 60.0f,
     .finishSizeVariance = 10.0f, .spinVariance = 90.0f, .positionVariance = 6.0f,
     .start = {1.0f, 0.93f, 0.7f, 0.95f}, .startVariance = {0.0f, 0.05f, 0.1f, 0.0f},
     .finish = {0.54f, 0.56f, 0.64f, 0.0f}},
};
// clang-format on

// Screen directions of the panels, away from the screen centre: left column, then right column,
// top to bottom.
struct PanelDirection {
    char letter;
    float angle; // degrees, 0 = right, 90 = up
};

constexpr PanelDirection kPanelDirections[] = {
    {'A', 135.0f}, {'B', 180.0f}, {'C', 225.0f}, {'D', 45.0f}, {'E', 0.0f}, {'F', 315.0f},
};

struct ResolvedList {
    const ParticleDesign* design;
    float angle;
};

std::optional<float> panelAngle(std::string_view letter) {
    for (const PanelDirection& panel : kPanelDirections) {
        if (letter.size() == 1 && letter[0] == panel.letter) {
            return panel.angle;
        }
    }
    return std::nullopt;
}

std::optional<ResolvedList> resolve(std::string_view listName) {
    for (const ParticleDesign& design : kDesigns) {
        if (!design.byLetter && listName == design.name) {
            return ResolvedList{&design, kUpward};
        }
        if (design.byLetter && listName.starts_with(design.name)) {
            if (const std::optional<float> angle = panelAngle(listName.substr(design.name.size()))) {
                return ResolvedList{&design, *angle};
            }
        }
    }
    return std::nullopt;
}

void putColour(ValueMap& list, const std::string& prefix, const Colour& colour) {
    list[prefix + "Red"] = Value(colour.r);
    list[prefix + "Green"] = Value(colour.g);
    list[prefix + "Blue"] = Value(colour.b);
    list[prefix + "Alpha"] = Value(colour.a);
}

// Enough capacity that the emission rate carries the whole burst through the duration.
int maxParticlesOf(const ParticleDesign& design) {
    return static_cast<int>(std::lround(static_cast<float>(design.burst) * design.life / design.duration));
}

void putEmission(ValueMap& list, const ParticleDesign& design, float angle) {
    list["emitterType"] = Value(kGravityEmitter);
    list["maxParticles"] = Value(maxParticlesOf(design));
    list["duration"] = Value(design.duration);
    list["particleLifespan"] = Value(design.life);
    list["particleLifespanVariance"] = Value(design.lifeVariance);
    list["angle"] = Value(angle);
    list["angleVariance"] = Value(design.angleVariance);
    list["sourcePositionx"] = Value(0.0f);
    list["sourcePositiony"] = Value(0.0f);
    list["sourcePositionVariancex"] = Value(design.positionVariance);
    list["sourcePositionVariancey"] = Value(design.positionVariance);
    list["yCoordFlipped"] = Value(1);
}

void putMotion(ValueMap& list, const ParticleDesign& design) {
    list["speed"] = Value(design.speed);
    list["speedVariance"] = Value(design.speedVariance);
    list["gravityx"] = Value(0.0f);
    list["gravityy"] = Value(-design.gravity);
    list["radialAcceleration"] = Value(design.radialAcceleration);
    list["radialAccelVariance"] = Value(0.0f);
    list["tangentialAcceleration"] = Value(0.0f);
    list["tangentialAccelVariance"] = Value(0.0f);
    list["rotationIsDir"] = Value(design.alongFlight);
    list["rotationStart"] = Value(0.0f);
    list["rotationStartVariance"] = Value(design.spinVariance);
    list["rotationEnd"] = Value(0.0f);
    list["rotationEndVariance"] = Value(design.spinVariance);
    // The radius model is unused; its keys are written so that every list has the full set.
    for (const char* key : {"maxRadius", "maxRadiusVariance", "minRadius", "minRadiusVariance",
                            "rotatePerSecond", "rotatePerSecondVariance"}) {
        list[key] = Value(0.0f);
    }
}

void putAppearance(ValueMap& list, const ParticleDesign& design) {
    list["textureFileName"] = Value(std::string(particleTextureFile(design.texture)));
    list["blendFuncSource"] = Value(design.additive ? kBlendSourceAlpha : kBlendOne);
    list["blendFuncDestination"] = Value(design.additive ? kBlendOne : kBlendOneMinusSourceAlpha);
    list["startParticleSize"] = Value(design.startSize);
    list["startParticleSizeVariance"] = Value(design.startSizeVariance);
    list["finishParticleSize"] = Value(design.finishSize);
    list["finishParticleSizeVariance"] = Value(design.finishSizeVariance);
    putColour(list, "startColor", design.start);
    putColour(list, "startColorVariance", design.startVariance);
    putColour(list, "finishColor", design.finish);
    putColour(list, "finishColorVariance", design.finishVariance);
}

ValueMap listOf(const ResolvedList& resolved) {
    ValueMap list;
    putEmission(list, *resolved.design, resolved.angle);
    putMotion(list, *resolved.design);
    putAppearance(list, *resolved.design);
    return list;
}

bool writeList(AssetWriter& writer, std::string_view name) {
    const std::optional<ResolvedList> resolved = resolve(name);
    if (!resolved) {
        log("assetgen: no particle design for %.*s", static_cast<int>(name.size()), name.data());
        return false;
    }
    return writer.writeText("particles/" + std::string(name) + ".plist",
                            writePropertyList(listOf(*resolved)));
}

bool writeTexture(AssetWriter& writer, ParticleTexture texture) {
    return writer.writePng("particles/" + std::string(particleTextureFile(texture)),
                           drawParticleTexture(texture));
}

} // namespace

bool writeParticleAssets(AssetWriter& writer) {
    bool written = true;
    for (ParticleTexture texture : kParticleTextures) {
        written = writeTexture(writer, texture) && written;
    }
    for (std::string_view name : particleListNames()) {
        written = writeList(writer, name) && written;
    }
    return written;
}

} // namespace kovra::assetgen
