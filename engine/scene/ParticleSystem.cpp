// The particle system: births with their random terms, the per-frame step in both motion models, the
// life cycle, and the loader of particle property lists with their file or embedded textures.
#include "engine/scene/ParticleSystem.h"

#include "engine/core/Base64.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/RandomHelper.h"
#include "engine/math/MathBase.h"
#include "engine/math/Saturate.h"
#include "engine/math/Vec3.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/ZipUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/ParticleBatchNode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

namespace kovra {
namespace {

// This is the priority handed to `scheduleUpdateWithPriority` in `onEnter`, so every system steps
// at this priority.
constexpr int kUpdatePriority = 1;
// The largest float below 1, so that a draw stays in [-1, 1) after rounding to float.
constexpr float kBelowOne = 1.0f - 1.0f / 16777216.0f;

// One draw from the shared engine: u taken to 2u / 2^32 - 1, in [-1, 1).
float randomMinus1To1() {
    const double u = static_cast<double>(RandomHelper::getEngine()());
    // Worked through the formula: u = 0 gives -1 and u = 2^31 gives 0. u = 2^32 - 1 gives 1 -
    // 2^-31, which rounds to 1.0f as a float, and the min pulls it back to `kBelowOne`.
    return std::min(static_cast<float>(2.0 * u / 4294967296.0 - 1.0), kBelowOne);
}

float clampUnit(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// base + var × r() per component, red to alpha in turn, each clamped to [0, 1].
Color4F drawColor(const Color4F& base, const Color4F& var) {
    Color4F color;
    // Each channel takes its own draw, so the channels vary independently. A variance of 0 leaves
    // that channel at its base value, still clamped.
    color.r = clampUnit(base.r + var.r * randomMinus1To1());
    color.g = clampUnit(base.g + var.g * randomMinus1To1());
    color.b = clampUnit(base.b + var.b * randomMinus1To1());
    color.a = clampUnit(base.a + var.a * randomMinus1To1());
    return color;
}

Color4F perSecond(const Color4F& from, const Color4F& to, float seconds) {
    // This is the rate per second that carries `from` to `to` over the given span. Example: alpha
    // 1 to 0 over 2 seconds gives -0.5 per second.
    return Color4F((to.r - from.r) / seconds, (to.g - from.g) / seconds, (to.b - from.b) / seconds,
                   (to.a - from.a) / seconds);
}

// ---- reading the dictionary: a missing key reads as zero, false or the empty string ----

const Value* find(const ValueMap& dictionary, const char* key) {
    const auto found = dictionary.find(key);
    // The returned pointer points into the dictionary, so it is only valid while that map lives.
    return found == dictionary.end() ? nullptr : &found->second;
}

float floatOf(const ValueMap& dictionary, const char* key) {
    const Value* value = find(dictionary, key);
    return value != nullptr ? value->asFloat() : 0.0f;
}

int intOf(const ValueMap& dictionary, const char* key) {
    const Value* value = find(dictionary, key);
    return value != nullptr ? value->asInt() : 0;
}

bool boolOf(const ValueMap& dictionary, const char* key) {
    const Value* value = find(dictionary, key);
    return value != nullptr && value->asBool();
}

std::string stringOf(const ValueMap& dictionary, const char* key) {
    const Value* value = find(dictionary, key);
    return value != nullptr ? value->asString() : std::string();
}

Color4F colorOf(const ValueMap& dictionary, const char* red, const char* green, const char* blue,
                const char* alpha) {
    return Color4F(floatOf(dictionary, red), floatOf(dictionary, green), floatOf(dictionary, blue),
                   floatOf(dictionary, alpha));
}

// Lists written with a configuration name store some integers as reals, and the reverse.
float radiusValueOf(const ValueMap& dictionary, const char* key, bool named) {
    // With a configuration name, the value goes through `asInt` and is then widened, so only a
    // whole number reaches the field. Without one, it is read through `asFloat`.
    return named ? static_cast<float>(intOf(dictionary, key)) : floatOf(dictionary, key);
}

// The texture name joined to the list's folder: a bare name goes into the folder, a name in another
// folder is moved into it, a name already in it is kept.
std::string joinedTextureName(const std::string& name, const std::string& dirname) {
    // Examples with folder "fx/": "fire.png" becomes "fx/fire.png", and "other/fire.png" becomes
    // "fx/fire.png". "fx/sub/fire.png" also becomes "fx/fire.png", because the prefix up to the
    // last slash must equal the whole folder.
    if (name.empty() || dirname.empty()) {
        return name;
    }
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        return dirname + name;
    }
    if (name.compare(0, slash + 1, dirname) != 0) {
        return dirname + name.substr(slash + 1);
    }
    return name;
}

// The cache key of an embedded picture: the list's path and texture name with a digest of the data,
// so that two lists never share a picture by name alone.
std::string embeddedTextureKey(const std::string& plistFile, const std::string& textureName,
                               const std::string& text) {
    char digest[64];
    // The key has the form "path|name#embedded-<hash>-<length>". Hashing alone could collide, so
    // the text length is added. 64 bytes hold the fixed text, 16 or more hex digits and a size_t
    // in decimal.
    std::snprintf(digest, sizeof(digest), "#embedded-%016zx-%zu", std::hash<std::string>{}(text),
                  text.size());
    return plistFile + "|" + textureName + digest;
}

struct FreeDeleter {
    // This frees with `std::free`, and wraps the buffers that `base64Decode` and
    // `ZipUtils::inflateMemory` return below.
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};
using MallocBytes = std::unique_ptr<unsigned char, FreeDeleter>;

// The file layer's popup setting is switched off while the texture file is asked for.
class PopupSilence {
public:
    // The previous setting is captured before it is switched off and restored in the destructor,
    // so every way out of the scope restores it. Copying is deleted so a setting can't be restored
    // twice.
    explicit PopupSilence(FileUtils* files) : _files(files), _previous(files->isPopupNotify()) {
        _files->setPopupNotify(false);
    }
    ~PopupSilence() { _files->setPopupNotify(_previous); }
    PopupSilence(const PopupSilence&) = delete;
    PopupSilence& operator=(const PopupSilence&) = delete;

private:
    FileUtils* _files;
    bool _previous;
};

} // namespace

// ---- creation ----

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    // Both creators hand a nothrow-allocated system, together with its init step, to
    // `finishCreate`.
    return finishCreate(new (std::nothrow) ParticleSystem(),
                        [&plistFile](ParticleSystem* system) { return system->initWithFile(plistFile); });
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles) {
    return finishCreate(new (std::nothrow) ParticleSystem(), [numberOfParticles](ParticleSystem* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
    if (_texture != nullptr) {
        _texture->release();
    }
}

bool ParticleSystem::init() {
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    // A missing "maxParticles" key reads as 0, so a list without it gets 1 particle and a log
    // line. Values above `limits::kMaxParticles` are cut down to it.
    const int total = std::clamp(numberOfParticles, 1, limits::kMaxParticles);
    if (total != numberOfParticles) {
        log("ParticleSystem: %d particles clamped to %d%s%s", numberOfParticles, total,
            _plistFile.empty() ? "" : " in ", _plistFile.c_str());
    }
    _totalParticles = total;
    // Any earlier particles are discarded with the old records. A fresh vector has fresh atlas
    // indices, so they are renumbered when the system is already in a batch.
    _particles.assign(static_cast<std::size_t>(total), sParticle{});
    _allocatedParticles = total;
    _particleCount = 0;
    _particleIdx = 0;
    if (_batchNode != nullptr) {
        numberAtlasSlots();
    }
    // These defaults are reset on every call. `initWithDictionary` then overwrites the blend
    // function and the mode from the list.
    _active = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::WorldAnchored;
    _emitterMode = Mode::GRAVITY;
    _autoRemoveOnFinish = false;
    return true;
}

// ---- loading ----

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        log("ParticleSystem: no file layer to read %s", plistFile.c_str());
        return false;
    }
    // The resolved path is stored before reading, so later log lines and the embedded-texture
    // cache key use the full path.
    _plistFile = files->fullPathForFilename(plistFile);
    const ValueMap dictionary = files->getValueMapFromFile(_plistFile);
    if (dictionary.empty()) {
        log("ParticleSystem: cannot read the particle list %s", plistFile.c_str());
        return false;
    }
    // The folder comes from the name as passed in, not from the resolved path, and keeps its
    // trailing slash. Example: "fx/fire.plist" gives "fx/"; a bare name gives "".
    const std::size_t slash = plistFile.rfind('/');
    const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initWithDictionary(dictionary, dirname);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname) {
    // This calls `initWithTotalParticles` a second time, reallocating the records to the list's
    // size and resetting the blend, position type and mode before the reads below.
    if (!initWithTotalParticles(intOf(dictionary, "maxParticles"))) {
        return false;
    }
    _configName = stringOf(dictionary, "configName");
    // A non-empty configName changes how blendFuncSource and three of the radius-model values are
    // read.
    const bool named = !_configName.empty();
    _angle = floatOf(dictionary, "angle");
    _angleVar = floatOf(dictionary, "angleVariance");
    _duration = floatOf(dictionary, "duration");
    _blendFunc.src =
        static_cast<uint32_t>(named ? truncateSaturating<int>(floatOf(dictionary, "blendFuncSource"))
                                    : intOf(dictionary, "blendFuncSource"));
    _blendFunc.dst = static_cast<uint32_t>(intOf(dictionary, "blendFuncDestination"));
    readAppearance(dictionary);
    // The source position moves the node itself. The variance applies around `_sourcePosition`
    // when particles are born.
    setPosition(floatOf(dictionary, "sourcePositionx"), floatOf(dictionary, "sourcePositiony"));
    _posVar =
        Vec2(floatOf(dictionary, "sourcePositionVariancex"), floatOf(dictionary, "sourcePositionVariancey"));
    _startSpin = floatOf(dictionary, "rotationStart");
    _startSpinVar = floatOf(dictionary, "rotationStartVariance");
    _endSpin = floatOf(dictionary, "rotationEnd");
    _endSpinVar = floatOf(dictionary, "rotationEndVariance");

    // Any emitter type other than the two modes fails the whole init after logging. The fields
    // read above keep their new values.
    const int emitterType = intOf(dictionary, "emitterType");
    if (emitterType == static_cast<int>(Mode::GRAVITY)) {
        readGravityModel(dictionary);
    } else if (emitterType == static_cast<int>(Mode::RADIUS)) {
        readRadiusModel(dictionary, named);
    } else {
        log("ParticleSystem: unknown emitter type %d in %s", emitterType,
            _plistFile.empty() ? "a particle dictionary" : _plistFile.c_str());
        return false;
    }

    _life = floatOf(dictionary, "particleLifespan");
    _lifeVar = floatOf(dictionary, "particleLifespanVariance");
    // This rate replaces a full system once per lifespan. Example: 100 particles living 2 s gives
    // 50 per second, a birth every 0.02 s. A lifespan of 0 makes the float rate infinite.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // In a batch node the texture comes from the batch, so none is loaded here.
    // `_opacityModifyRGB` is cleared first, and `setTexture` may set it again through
    // `updateBlendFunc`.
    if (_batchNode == nullptr) {
        _opacityModifyRGB = false;
        if (!loadTexture(dictionary, dirname)) {
            return false;
        }
    }
    const Value* flipped = find(dictionary, "yCoordFlipped");
    // Unlike the other keys, a missing yCoordFlipped defaults to 1. `moveParticle` uses it as a
    // factor on each step.
    _yCoordFlipped = flipped != nullptr ? flipped->asInt() : 1;
    return true;
}

void ParticleSystem::readAppearance(const ValueMap& dictionary) {
    _startColor =
        colorOf(dictionary, "startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha");
    _startColorVar = colorOf(dictionary, "startColorVarianceRed", "startColorVarianceGreen",
                             "startColorVarianceBlue", "startColorVarianceAlpha");
    _endColor =
        colorOf(dictionary, "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha");
    _endColorVar = colorOf(dictionary, "finishColorVarianceRed", "finishColorVarianceGreen",
                           "finishColorVarianceBlue", "finishColorVarianceAlpha");
    _startSize = floatOf(dictionary, "startParticleSize");
    _startSizeVar = floatOf(dictionary, "startParticleSizeVariance");
    _endSize = floatOf(dictionary, "finishParticleSize");
    _endSizeVar = floatOf(dictionary, "finishParticleSizeVariance");
}

void ParticleSystem::readGravityModel(const ValueMap& dictionary) {
    _emitterMode = Mode::GRAVITY;
    _gravity = Vec2(floatOf(dictionary, "gravityx"), floatOf(dictionary, "gravityy"));
    _speed = floatOf(dictionary, "speed");
    _speedVar = floatOf(dictionary, "speedVariance");
    _radialAccel = floatOf(dictionary, "radialAcceleration");
    _radialAccelVar = floatOf(dictionary, "radialAccelVariance");
    _tangentialAccel = floatOf(dictionary, "tangentialAcceleration");
    _tangentialAccelVar = floatOf(dictionary, "tangentialAccelVariance");
    _rotationIsDir = boolOf(dictionary, "rotationIsDir");
}

void ParticleSystem::readRadiusModel(const ValueMap& dictionary, bool named) {
    _emitterMode = Mode::RADIUS;
    // The start radius comes from "maxRadius" and the end radius from "minRadius". The variances
    // are always read as floats, whatever the configuration name.
    _startRadius = radiusValueOf(dictionary, "maxRadius", named);
    _startRadiusVar = floatOf(dictionary, "maxRadiusVariance");
    _endRadius = radiusValueOf(dictionary, "minRadius", named);
    _endRadiusVar = floatOf(dictionary, "minRadiusVariance");
    _rotatePerSecond = radiusValueOf(dictionary, "rotatePerSecond", named);
    _rotatePerSecondVar = floatOf(dictionary, "rotatePerSecondVariance");
}

bool ParticleSystem::loadTexture(const ValueMap& dictionary, const std::string& dirname) {
    const std::string textureName = joinedTextureName(stringOf(dictionary, "textureFileName"), dirname);
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (cache == nullptr) {
        log("ParticleSystem: no texture cache for %s", textureName.c_str());
        return false;
    }
    // A file texture is tried first. If the name is empty, there is no file layer, or the image
    // can't be added, loading falls through to the embedded data.
    if (!textureName.empty()) {
        Texture2D* texture = nullptr;
        if (FileUtils* files = FileUtils::getInstance()) {
            // The popup setting is off only for the duration of the `addImage` call and is
            // restored right after.
            const PopupSilence silence(files);
            texture = cache->addImage(textureName);
        }
        if (texture != nullptr) {
            setTexture(texture);
            return true;
        }
    }
    const std::string text = stringOf(dictionary, "textureImageData");
    // With neither a loaded file nor embedded data, the init still succeeds, and the system has no
    // texture.
    return text.empty() || loadEmbeddedTexture(text, textureName);
}

bool ParticleSystem::loadEmbeddedTexture(const std::string& text, const std::string& textureName) {
    // The cache is not checked here. The only caller, `loadTexture`, has already found it
    // non-null.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    const std::string key = embeddedTextureKey(_plistFile, textureName, text);
    // A cached texture under the same key is reused, so the same list decodes its picture only
    // once.
    Texture2D* texture = cache->getTextureForKey(key);
    if (texture == nullptr) {
        Image* image = decodeEmbeddedImage(text, _plistFile.empty() ? textureName : _plistFile);
        if (image == nullptr) {
            return false;
        }
        texture = cache->addImage(image, key);
    }
    if (texture == nullptr) {
        return false;
    }
    setTexture(texture);
    return true;
}

Image* ParticleSystem::decodeEmbeddedImage(const std::string& text, const std::string& source) {
    // `base64Decode` takes an unsigned int length, so longer text is refused before the cast could
    // cut it short.
    if (text.size() > UINT_MAX) {
        log("ParticleSystem: the embedded texture of %s is too long", source.c_str());
        return nullptr;
    }
    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned int>(text.size()), &decoded);
    // Ownership is taken before the checks, so the decoded buffer is freed on every path. That
    // includes a buffer returned with a length of zero.
    const MallocBytes decodedBytes(decoded);
    if (decoded == nullptr || decodedLength <= 0) {
        log("ParticleSystem: the embedded texture of %s is not base64", source.c_str());
        return nullptr;
    }
    unsigned char* inflated = nullptr;
    const ssize_t inflatedLength = ZipUtils::inflateMemory(decoded, decodedLength, &inflated);
    const MallocBytes inflatedBytes(inflated);
    if (inflated == nullptr || inflatedLength <= 0) {
        log("ParticleSystem: the embedded texture of %s does not inflate within %zu bytes", source.c_str(),
            limits::kMaxInflatedSize);
        return nullptr;
    }
    auto* image = new (std::nothrow) Image();
    // On success the image is autoreleased for the caller. On failure it is deleted directly,
    // because it never entered the pool.
    if (image == nullptr || !image->initWithImageData(inflated, inflatedLength)) {
        log("ParticleSystem: the embedded texture of %s is not a picture", source.c_str());
        delete image;
        return nullptr;
    }
    image->autorelease();
    return image;
}

// ---- emission ----

bool ParticleSystem::addParticle() {
    // `isFull` tests the adjustable total. The second test keeps the write index inside the
    // allocated records.
    if (isFull() || _particleCount >= _allocatedParticles) {
        return false;
    }
    // The record is reused in place. `initParticle` leaves `atlasIndex` untouched, so the record
    // keeps its atlas slot.
    initParticle(&_particles[static_cast<std::size_t>(_particleCount)]);
    ++_particleCount;
    return true;
}

void ParticleSystem::initParticle(sParticle* particle) {
    sParticle& p = *particle;
    // The lifetime is drawn first and floored at 0, because the colour, size, spin and radius
    // deltas below are spread over it.
    p.timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());
    p.position.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
    p.position.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

    const Color4F start = drawColor(_startColor, _startColorVar);
    const Color4F end = drawColor(_endColor, _endColorVar);
    p.color = start;
    p.colorDelta = perSecond(start, end, p.timeToLive);

    const float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    p.size = startSize;
    // With the sentinel, the size stays constant. Example otherwise: start 10, end 20 and a life
    // of 2 s give a sizeDelta of 5 per second.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.sizeDelta = 0.0f;
    } else {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        p.sizeDelta = (endSize - startSize) / p.timeToLive;
    }

    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.rotationDelta = (endSpin - startSpin) / p.timeToLive;

    // The emitter's position at birth is stored in the same space that `anchorPosition` later
    // returns, so `drawPosition` can undo the emitter's movement since then. `EmitterAnchored`
    // leaves it unchanged.
    if (_positionType == PositionType::WorldAnchored) {
        p.startPosition = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::ParentAnchored) {
        p.startPosition = getPosition();
    }

    // The angle is drawn in degrees and converted to radians. Example: angle 90, variance 0 and
    // speed 100 give a direction of about (0, 100).
    const float a = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;
    if (_emitterMode == Mode::GRAVITY) {
        const float speed = _speed + _speedVar * randomMinus1To1();
        p.direction = Vec2(std::cos(a) * speed, std::sin(a) * speed);
        p.radialAccel = _radialAccel + _radialAccelVar * randomMinus1To1();
        p.tangentialAccel = _tangentialAccel + _tangentialAccelVar * randomMinus1To1();
        if (_rotationIsDir) {
            // The heading overrides the drawn start spin. `rotationDelta` was already computed
            // from that spin and still applies.
            p.rotation = -std::atan2(p.direction.y, p.direction.x) * kRadiansToDegrees;
        }
        return;
    }
    const float startRadius = _startRadius + _startRadiusVar * randomMinus1To1();
    // The draw for the end is made even when the radius stays constant.
    const float endRadius = _endRadius + _endRadiusVar * randomMinus1To1();
    p.radius = startRadius;
    p.radiusDelta =
        _endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0.0f : (endRadius - startRadius) / p.timeToLive;
    p.angle = a;
    // Spin per second around the emitter, converted to radians per second.
    p.angleDelta = (_rotatePerSecond + _rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
}

void ParticleSystem::stopSystem() {
    // Live particles are not touched. They keep moving until their time runs out.
    _active = false;
    _elapsed = _duration;
    _emitCounter = 0.0f;
}

void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0.0f;
    // Zero life makes the next `moveParticles` retire every live particle, while emission restarts
    // from an elapsed time of 0.
    for (int i = 0; i < _particleCount; ++i) {
        _particles[static_cast<std::size_t>(i)].timeToLive = 0.0f;
    }
    _particleIdx = _particleCount;
}

// At or above the limit: a lowered limit may leave more particles than it allows until they die.
bool ParticleSystem::isFull() const {
    return _particleCount >= _totalParticles;
}

// ---- the step ----

void ParticleSystem::update(float dt) {
    // Particles move even when the system is inactive, so a stopped system finishes its live
    // particles.
    if (_active && _emissionRate != 0.0f) {
        emit(dt);
    }
    moveParticles(dt);
    // `postStep` runs only for a visible system that is not in a batch node.
    if (isVisible() && _batchNode == nullptr) {
        postStep();
    }
    // This fires only after emission has stopped and the last particle has died.
    if (_autoRemoveOnFinish && !_active && _particleCount == 0) {
        removeWhenFinished();
    }
}

void ParticleSystem::updateWithNoTime() {
    update(0.0f);
}

// Every iteration births a particle or ends the loop, so an infinite rate fills the system and stops.
void ParticleSystem::emit(float dt) {
    // Time builds up only while there is room, so a full system does not burst when slots free up.
    // Example: rate 50 (interval 0.02) and dt 0.05 give two births and carry 0.01.
    if (_particleCount < _totalParticles) {
        _emitCounter += dt;
        const float interval = 1.0f / _emissionRate;
        while (_emitCounter > interval && addParticle()) {
            _emitCounter -= interval;
        }
    }
    _elapsed += dt;
    // A finite duration stops emission once the elapsed time has passed it. The DURATION_INFINITY
    // sentinel never stops.
    if (_duration != DURATION_INFINITY && _duration < _elapsed) {
        stopSystem();
    }
}

void ParticleSystem::moveParticles(float dt) {
    _particleIdx = 0;
    // The anchor and the world-to-node transform are computed once per step and shared by every
    // particle.
    const Vec2 current = anchorPosition();
    const Mat4 worldToNode =
        _positionType == PositionType::WorldAnchored ? getWorldToNodeTransform() : Mat4::IDENTITY;
    while (_particleIdx < _particleCount) {
        sParticle& particle = _particles[static_cast<std::size_t>(_particleIdx)];
        // Time is subtracted before the test, so a particle whose time reaches exactly 0 is
        // retired in this step.
        particle.timeToLive -= dt;
        if (particle.timeToLive > 0.0f) {
            moveParticle(particle, dt);
            updateQuadWithParticle(&particle, drawPosition(particle, current, worldToNode));
            ++_particleIdx;
        } else {
            // The same index is examined again: it now holds the moved record.
            retireParticle(_particleIdx);
        }
    }
}

void ParticleSystem::moveParticle(sParticle& p, float dt) const {
    const auto flip = static_cast<float>(_yCoordFlipped);
    if (_emitterMode == Mode::RADIUS) {
        p.angle += p.angleDelta * dt;
        p.radius += p.radiusDelta * dt;
        // In the radius model the position is not accumulated. It is rebuilt each step from the
        // angle and radius around the emitter, with y scaled by the flip factor.
        p.position = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius * flip);
    } else {
        // The radial and tangential accelerations plus gravity are added to the velocity, and the
        // whole step is then scaled by dt times the flip factor.
        Vec2 radial = p.position.getNormalized();
        Vec2 tangential(-radial.y, radial.x);
        radial.scale(p.radialAccel);
        tangential.scale(p.tangentialAccel);
        Vec2 acceleration = radial + tangential + _gravity;
        acceleration.scale(dt);
        p.direction.add(acceleration);
        Vec2 step = p.direction;
        step.scale(dt * flip);
        p.position.add(step);
    }
    // Colour is not clamped during the particle's life. Size is floored at 0.
    p.color.r += p.colorDelta.r * dt;
    p.color.g += p.colorDelta.g * dt;
    p.color.b += p.colorDelta.b * dt;
    p.color.a += p.colorDelta.a * dt;
    p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
    p.rotation += p.rotationDelta * dt;
}

Vec2 ParticleSystem::anchorPosition() const {
    switch (_positionType) {
    case PositionType::WorldAnchored:
        return convertToWorldSpace(Vec2::ZERO);
    case PositionType::ParentAnchored:
        return getPosition();
    case PositionType::EmitterAnchored:
        break;
    }
    return Vec2::ZERO;
}

// Example for `ParentAnchored`: a particle born with the emitter at (100, 0), when the emitter is
// now at (130, 0), is drawn 30 further left, so it stays where it was born.
Vec2 ParticleSystem::drawPosition(const sParticle& p, const Vec2& current, const Mat4& worldToNode) const {
    Vec2 position = p.position;
    if (_positionType == PositionType::WorldAnchored) {
        Vec3 now(current.x, current.y, 0.0f);
        Vec3 born(p.startPosition.x, p.startPosition.y, 0.0f);
        worldToNode.transformPoint(&now);
        worldToNode.transformPoint(&born);
        position.subtract(Vec2(now.x - born.x, now.y - born.y));
    } else if (_positionType == PositionType::ParentAnchored) {
        position.subtract(current - p.startPosition);
    }
    if (_batchNode != nullptr) {
        // In a batch the quads are shifted by this node's position.
        position.add(getPosition());
    }
    return position;
}

// The last live record moves into the slot; in a batch node the two swap atlas slots, and the dead
// particle's quad is hidden.
void ParticleSystem::retireParticle(int index) {
    const auto slot = static_cast<std::size_t>(index);
    const auto last = static_cast<std::size_t>(_particleCount - 1);
    // The dead record's atlas index is read before the copy overwrites it. It is then given to the
    // last record, so the two records swap slots.
    const uint32_t keptAtlasIndex = _particles[slot].atlasIndex;
    if (slot != last) {
        _particles[slot] = _particles[last];
    }
    if (_batchNode != nullptr) {
        // The quad is found from this system's atlas base plus the dead particle's slot.
        _batchNode->disableParticle(_atlasIndex + static_cast<int>(keptAtlasIndex));
        _particles[last].atlasIndex = keptAtlasIndex;
    }
    --_particleCount;
}

// The parent may hold the last reference: the pool keeps the node until the frame is over, so the
// scheduler's call into this update returns into a live object.
void ParticleSystem::removeWhenFinished() {
    // The update is unscheduled first, so no later frame steps a node that is being removed.
    unscheduleUpdate();
    retain();
    autorelease();
    removeFromParentAndCleanup(true);
}

// No quad is written at this level, and `postStep` below does nothing either.
void ParticleSystem::updateQuadWithParticle(sParticle*, const Vec2&) {}

void ParticleSystem::postStep() {}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // The system is scheduled only while it is in a running scene, and `onExit` unschedules it.
    scheduleUpdateWithPriority(kUpdatePriority);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// ---- texture and blending ----

void ParticleSystem::setTexture(Texture2D* texture) {
    // When the texture changes, the blend function is derived again from the new texture.
    if (_texture == texture) {
        return;
    }
    exchangeRetained(_texture, texture);
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc == blendFunc) {
        return;
    }
    _blendFunc = blendFunc;
    updateBlendFunc();
}

void ParticleSystem::updateBlendFunc() {
    // Only the default premultiplied blend is adjusted. With a premultiplied texture it sets
    // `_opacityModifyRGB`; otherwise it switches to non-premultiplied. Any other blend only clears
    // the flag.
    if (_texture == nullptr) {
        return;
    }
    _opacityModifyRGB = false;
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (_texture->hasPremultipliedAlpha()) {
            _opacityModifyRGB = true;
        } else {
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        }
    }
}

bool ParticleSystem::isBlendAdditive() const {
    return _blendFunc == BlendFunc::ADDITIVE;
}

void ParticleSystem::setBlendAdditive(bool additive) {
    // Switching additive off picks the blend from the texture's alpha, and premultiplied when
    // there is no texture. `updateBlendFunc` is not called.
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture != nullptr && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

// ---- batch node and capacity ----

// Every allocated record gets its slot, also those above a lowered total.
void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) {
        return;
    }
    _batchNode = batchNode;
    // Slots are numbered only when joining a batch. Leaving a batch keeps the old indices.
    if (batchNode != nullptr) {
        numberAtlasSlots();
    }
}

void ParticleSystem::numberAtlasSlots() {
    for (std::size_t i = 0; i < _particles.size(); ++i) {
        _particles[i].atlasIndex = static_cast<uint32_t>(i);
    }
}

void ParticleSystem::setTotalParticles(int totalParticles) {
    // The total can't grow past the allocated records. Example: with 100 allocated, 500 gives 100
    // and 0 gives 1.
    _totalParticles = std::min(std::max(totalParticles, 1), _allocatedParticles);
}

} // namespace kovra
