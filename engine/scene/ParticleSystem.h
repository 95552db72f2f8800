// Particle systems: the particle record, and the emitter node that emits, moves and retires particles in
// the gravity or the radius model, configured in code or from a particle property list.
#pragma once

#include "engine/core/Value.h"
#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

class Image;
class ParticleBatchNode;
class Texture2D;

// One particle. Every float is 32-bit; angles of the radius model are radians, rotations degrees.
struct sParticle {
    Vec2 position;      // in the emitter's frame
    Vec2 startPosition; // where the emitter was at birth, in world or parent coordinates
    Color4F color;
    Color4F colorDelta; // per second
    float size = 0.0f;  // edge of the square, in points
    float sizeDelta = 0.0f;
    float rotation = 0.0f;
    float rotationDelta = 0.0f;
    float timeToLive = 0.0f;  // seconds left
    uint32_t atlasIndex = 0;  // quad slot inside a batch node's atlas
    Vec2 direction;           // gravity model: velocity in points per second
    float radialAccel = 0.0f; // gravity model
    float tangentialAccel = 0.0f;
    float angle = 0.0f; // radius model
    float angleDelta = 0.0f;
    float radius = 0.0f;
    float radiusDelta = 0.0f;
};

// A node that emits particles into a fixed-capacity array and advances them once per frame while it is
// in the running scene. Live particles stay packed at the front: a dead one is replaced by the last live
// one. Births draw from RandomHelper's engine in a fixed order, so a seeded engine gives the same
// particles every run. The node draws nothing itself; ParticleSystemQuad turns particles into quads.
//
// Capacities are clamped to 1..limits::kMaxParticles, so a count read from a file can neither exhaust
// memory nor overflow the 16-bit indices and the renderer's batch. An auto-removing system leaves its
// parent once emission has stopped and its last particle has died, and stays alive until the step that
// removed it has returned. Main thread only.
class ParticleSystem : public Node, public TextureProtocol {
public:
    enum class Mode : int {
        GRAVITY = 0,
        RADIUS = 1,
    };

    // Where a live particle stays when the emitter moves.
    enum class PositionType : int {
        WorldAnchored = 0,   // where it was born in the world
        ParentAnchored = 1,  // where it was born in the emitter's parent
        EmitterAnchored = 2, // moves with the emitter
    };

    static constexpr float DURATION_INFINITY = -1.0f;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    static constexpr int kDefaultTotalParticles = 150;

    // Autoreleased; null when the file does not load.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystem() override;
    // initWithTotalParticles with kDefaultTotalParticles.
    bool init() override;
    // A fresh, emitting system of that capacity (clamped, with a log line, to 1..kMaxParticles).
    virtual bool initWithTotalParticles(int numberOfParticles);
    // Reads the property list named (resolved through the file layer); texture names in it are taken
    // relative to the folder of the name as given.
    bool initWithFile(const std::string& plistFile);
    // Reads every key of a particle property list. False for an unknown emitter type or an embedded
    // texture that does not decode; a texture file that cannot be loaded falls back to the embedded one.
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);
    // The picture of a "textureImageData" text: base64 of a gzip or zlib stream of an image file,
    // inflated under limits::kMaxInflatedSize. Autoreleased; null, with one log line naming `source`,
    // when any step fails.
    static Image* decodeEmbeddedImage(const std::string& text, const std::string& source);

    // ---- emission ----
    // False when the system holds as many particles as it may.
    bool addParticle();
    // Emission stops; the living particles finish their lives.
    void stopSystem();
    // Every live particle is retired on the next step, and emission starts again from elapsed 0.
    void resetSystem();
    bool isFull() const;
    virtual bool isActive() const { return _active; }
    virtual bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool autoRemoveOnFinish) { _autoRemoveOnFinish = autoRemoveOnFinish; }

    // ---- the step ----
    void update(float dt) override;
    virtual void updateWithNoTime();
    // Called for each live particle during the step with its position to draw; nothing here.
    virtual void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition);
    // Called after the step outside a batch node; nothing here.
    virtual void postStep();
    // The per-frame update runs, at priority 1, while the node is in the running scene.
    void onEnter() override;
    void onExit() override;

    // ---- texture and blending ----
    Texture2D* getTexture() const override { return _texture; }
    // Retained; the blend function follows the texture's alpha (see updateBlendFunc).
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    // With a texture: a premultiplied one under the default blend function turns opacityModifyRGB on,
    // another one makes the blend function (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA).
    virtual void updateBlendFunc();
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool additive);
    void setOpacityModifyRGB(bool opacityModifyRGB) override { _opacityModifyRGB = opacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // ---- batch node (not owned) ----
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int atlasIndex) { _atlasIndex = atlasIndex; }

    // ---- capacity and particles ----
    virtual int getTotalParticles() const { return _totalParticles; }
    // Lowers or raises the limit within the capacity (clamped to it here; ParticleSystemQuad grows).
    virtual void setTotalParticles(int totalParticles);
    int getAllocatedParticles() const { return _allocatedParticles; }
    int getParticleCount() const { return _particleCount; }
    // The particle array; the first getParticleCount() records are the live particles.
    const std::vector<sParticle>& getParticles() const { return _particles; }

    // ---- gravity model ----
    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float speedVar) { _speedVar = speedVar; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float accel) { _tangentialAccel = accel; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float accelVar) { _tangentialAccelVar = accelVar; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float accel) { _radialAccel = accel; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float accelVar) { _radialAccelVar = accelVar; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    virtual void setRotationIsDir(bool rotationIsDir) { _rotationIsDir = rotationIsDir; }

    // ---- radius model ----
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float radius) { _startRadius = radius; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float radiusVar) { _startRadiusVar = radiusVar; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float radius) { _endRadius = radius; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float radiusVar) { _endRadiusVar = radiusVar; }
    // Degrees per second.
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }

    // ---- the emitter ----
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    // Seconds of emission; DURATION_INFINITY emits until stopSystem.
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    float getElapsed() const { return _elapsed; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& position) { _sourcePosition = position; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& posVar) { _posVar = posVar; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    // Degrees.
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float size) { _startSize = size; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
    // START_SIZE_EQUAL_TO_END_SIZE keeps each particle's start size.
    float getEndSize() const { return _endSize; }
    void setEndSize(float size) { _endSize = size; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float spinVar) { _startSpinVar = spinVar; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float spin) { _endSpin = spin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float spinVar) { _endSpinVar = spinVar; }
    // Particles per second.
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    // 1 or -1: multiplies the y motion.
    int getYCoordFlipped() const { return _yCoordFlipped; }
    const std::string& getConfigName() const { return _configName; }
    const std::string& getPlistFile() const { return _plistFile; }

protected:
    ParticleSystem();

    // Initialises a freshly allocated system and autoreleases it; null when allocation or init failed.
    template <class System, class Init> static System* finishCreate(System* system, Init&& init) {
        if (system == nullptr) {
            return nullptr;
        }
        if (!init(system)) {
            delete system;
            return nullptr;
        }
        system->autorelease();
        return system;
    }

    // Births the particle with the emitter's values and the random terms, in their fixed order.
    void initParticle(sParticle* particle);
    // Record i takes quad slot i of the batch node's atlas, for every allocated record.
    void numberAtlasSlots();

    std::vector<sParticle> _particles; // capacity _allocatedParticles
    int _particleIdx = 0;              // during a step the particle updated; after it, the live ones updated
    int _particleCount = 0;
    int _allocatedParticles = 0;
    int _totalParticles = 0;
    float _life = 0.0f;
    float _emissionRate = 0.0f;
    ParticleBatchNode* _batchNode = nullptr; // not owned
    int _atlasIndex = 0;                     // first quad slot in the batch node's atlas
    Texture2D* _texture = nullptr;           // retained
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;

private:
    // The emission and the clock of the step.
    void emit(float dt);
    // Ages and moves every live particle, retiring the dead ones.
    void moveParticles(float dt);
    void moveParticle(sParticle& particle, float dt) const;
    // Where a particle is drawn, given the emitter's current position in the position type's frame.
    Vec2 drawPosition(const sParticle& particle, const Vec2& current, const Mat4& worldToNode) const;
    // The emitter's origin in the frame of the position type.
    Vec2 anchorPosition() const;
    void retireParticle(int index);
    // Leaves the parent without being deleted before the running step returns.
    void removeWhenFinished();
    // Colours and sizes of a property list.
    void readAppearance(const ValueMap& dictionary);
    void readGravityModel(const ValueMap& dictionary);
    // Lists with a configuration name store the radii and the rotation as integers.
    void readRadiusModel(const ValueMap& dictionary, bool named);
    // The dictionary's texture: a file first, the embedded picture second.
    bool loadTexture(const ValueMap& dictionary, const std::string& dirname);
    bool loadEmbeddedTexture(const std::string& text, const std::string& textureName);

    bool _autoRemoveOnFinish = false;
    std::string _plistFile;
    float _elapsed = 0.0f;
    Vec2 _gravity;
    float _speed = 0.0f;
    float _speedVar = 0.0f;
    float _tangentialAccel = 0.0f;
    float _tangentialAccelVar = 0.0f;
    float _radialAccel = 0.0f;
    float _radialAccelVar = 0.0f;
    bool _rotationIsDir = false;
    float _startRadius = 0.0f;
    float _startRadiusVar = 0.0f;
    float _endRadius = 0.0f;
    float _endRadiusVar = 0.0f;
    float _rotatePerSecond = 0.0f;
    float _rotatePerSecondVar = 0.0f;
    std::string _configName;
    float _emitCounter = 0.0f; // emission time not yet spent on births
    bool _active = true;
    float _duration = 0.0f;
    Vec2 _sourcePosition; // emission centre in the node's frame
    Vec2 _posVar;         // emission area half-extents
    float _lifeVar = 0.0f;
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::WorldAnchored;
};

} // namespace kovra
