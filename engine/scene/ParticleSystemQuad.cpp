// The quad particle system: the quads and their GL mirror, texture coordinates, one particle's quad,
// batch membership and the draw.
#include "engine/scene/ParticleSystemQuad.h"

#include "engine/core/Configuration.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/math/MathBase.h"
#include "engine/math/Saturate.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Director.h"
#include "engine/scene/ParticleBatchNode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace kovra {
namespace {

// Each quad is drawn as two triangles over its four corners, so every slot takes six 16-bit
// indices.
constexpr int kIndicesPerQuad = 6;
// Position, colour and texture coordinates are interleaved in one vertex, so each attribute is
// read at its own offset inside V3F_C4B_T2F and then advanced by this many bytes.
constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);

// A colour component, clamped to [0, 1] first, as a byte; NaN gives 0.
uint8_t byteOf(float component) {
    // std::clamp hands a NaN back unchanged, so the saturating conversion is what maps it to 0.
    // Clamping first keeps the product within 0..255, and the conversion truncates, so 0.5 gives
    // 127.5 and then 127.
    return truncateSaturating<uint8_t>(std::clamp(component, 0.0f, 1.0f) * 255.0f);
}

// Builds the single colour that all four corners share. With opacityModifyRGB the RGB channels are
// premultiplied by the clamped alpha, so (1, 0.5, 0, 0.5) becomes bytes (127, 63, 0, 127). Without
// it only the alpha is clamped and the RGB channels pass through.
Color4B quadColor(const Color4F& color, bool opacityModifyRGB) {
    const float alpha = std::clamp(color.a, 0.0f, 1.0f);
    const float tint = opacityModifyRGB ? alpha : 1.0f;
    return Color4B(byteOf(color.r * tint), byteOf(color.g * tint), byteOf(color.b * tint), byteOf(alpha));
}

// The corner offset (dx, dy) turned by the angle whose cosine and sine are given.
Vec2 turned(float dx, float dy, float cosine, float sine) {
    // This is the 2D rotation of an offset. A quarter turn (cosine 0, sine 1) maps (1, 0) to (0,
    // 1).
    return Vec2(dx * cosine - dy * sine, dx * sine + dy * cosine);
}

// Only x and y are written, so z keeps whatever the quad held. For quads made by allocMemory that
// is zero.
void placeCorner(V3F_C4B_T2F& corner, const Vec2& at) {
    corner.vertices.x = at.x;
    corner.vertices.y = at.y;
}

} // namespace

// ---- creation ----

ParticleSystemQuad* ParticleSystemQuad::create() {
    // The lambda carries the initialisation step that matches each factory. It receives the
    // freshly allocated object, which may be null.
    return finishCreate(new (std::nothrow) ParticleSystemQuad(),
                        [](ParticleSystemQuad* system) { return system->init(); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    return finishCreate(new (std::nothrow) ParticleSystemQuad(),
                        [&plistFile](ParticleSystemQuad* system) { return system->initWithFile(plistFile); });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    return finishCreate(new (std::nothrow) ParticleSystemQuad(),
                        [numberOfParticles](ParticleSystemQuad* system) {
                            return system->initWithTotalParticles(numberOfParticles);
                        });
}

ParticleSystemQuad::~ParticleSystemQuad() {
    // A batched system draws from the batch's atlas and owns no GL buffers, because setBatchNode
    // deleted them on joining. Only an unbatched system has buffers to delete.
    if (_batchNode == nullptr) {
        deleteBuffers();
    }
}

std::string ParticleSystemQuad::getDescription() const {
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", getTag(),
                               _totalParticles);
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    // The base initialisation runs first. allocMemory below sizes the arrays from
    // _allocatedParticles.
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) {
        return false;
    }
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Without this program the system cannot draw, so initialisation fails and the factories
    // return null.
    if (state == nullptr) {
        log("ParticleSystemQuad: no program %s", GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        return false;
    }
    // Order matters here: allocMemory sizes _indices, initIndices fills them, and setupBuffers
    // uploads both. A system already in a batch writes into the atlas and needs none of this.
    if (_batchNode == nullptr) {
        allocMemory();
        initIndices();
        setupBuffers();
    }
    setGLProgramState(state);
    return true;
}

// ---- arrays and buffers ----

void ParticleSystemQuad::allocMemory() {
    const auto slots = static_cast<std::size_t>(_allocatedParticles);
    // assign replaces every element, so regrowing also zeroes the texture coordinates.
    // updateTexCoords must run afterwards, which setTotalParticles does.
    _quads.assign(slots, V3F_C4B_T2F_Quad{});
    _indices.assign(slots * kIndicesPerQuad, 0);
}

void ParticleSystemQuad::initIndices() {
    // Quad q uses vertices 4q..4q+3. For the second quad (i = 6..11) the loop yields 4, 5, 6, 7,
    // 6, 5.
    constexpr uint16_t kCorners[kIndicesPerQuad] = {0, 1, 2, 3, 2, 1};
    for (std::size_t i = 0; i < _indices.size(); ++i) {
        _indices[i] = static_cast<uint16_t>(i / kIndicesPerQuad * 4 + kCorners[i % kIndicesPerQuad]);
    }
}

// With a vertex-array object, it holds both buffers and the attribute arrays, enabled directly: the
// state cache's record describes the default vertex-array state, not this one.
void ParticleSystemQuad::setupBuffers() {
    // Deleting first makes the setup repeatable. setTotalParticles and setBatchNode call it again
    // when they regrow or leave a batch.
    deleteBuffers();
    _useVAO = Configuration::getInstance()->supportsShareableVAO();
    // Unbinding any vertex-array object first keeps the buffer binds below from changing one that
    // was bound before.
    GL::bindVAO(0);
    if (_useVAO) {
        KV_GL(GenVertexArraysOES(1, &_vao));
        GL::bindVAO(_vao);
    }
    // _buffersVBO[0] holds the vertices and [1] the indices. deleteBuffers tests [0] to know
    // whether they exist.
    KV_GL(GenBuffers(2, _buffersVBO));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
    // The whole capacity is uploaded once as dynamic storage, because postStep refills it after
    // every step.
    KV_GL(BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quads.size() * sizeof(V3F_C4B_T2F_Quad)),
                     _quads.data(), GL_DYNAMIC_DRAW));
    if (_useVAO) {
        KV_GL(EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION));
        KV_GL(VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices))));
        KV_GL(EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR));
        KV_GL(VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors))));
        KV_GL(EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD));
        KV_GL(VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords))));
    }
    // While the vertex-array object is bound, this element-array binding is recorded in it. The
    // indices never change for a given capacity, hence static storage.
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
    KV_GL(BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * sizeof(uint16_t)),
                     _indices.data(), GL_STATIC_DRAW));
    // The vertex-array object must be unbound before the element buffer. In the other order,
    // unbinding the element buffer would clear the binding recorded in the object.
    GL::bindVAO(0);
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
}

void ParticleSystemQuad::deleteBuffers() {
    // Zero means the buffers were never made or were already deleted. Resetting both names keeps a
    // second call harmless, for example the destructor after a join has already deleted them.
    if (_buffersVBO[0] != 0) {
        KV_GL(DeleteBuffers(2, _buffersVBO));
        _buffersVBO[0] = 0;
        _buffersVBO[1] = 0;
    }
    GL::deleteVAO(_vao);
}

// Orphans the store, then refills it, so that a draw still reading the old contents never waits.
void ParticleSystemQuad::postStep() {
    // A batched system has deleted its buffers, so there is nothing to refill.
    if (_buffersVBO[0] == 0) {
        return;
    }
    const auto bytes = static_cast<GLsizeiptr>(_quads.size() * sizeof(V3F_C4B_T2F_Quad));
    // bytes covers every allocated slot and used covers only up to the particle limit. With 100
    // allocated and a limit of 40, the store is re-specified at 100 quads and only the first 40
    // are copied; the min keeps the copy inside the store.
    const auto used =
        static_cast<GLsizeiptr>(static_cast<std::size_t>(_totalParticles) * sizeof(V3F_C4B_T2F_Quad));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
    KV_GL(BufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW));
    KV_GL(BufferSubData(GL_ARRAY_BUFFER, 0, std::min(used, bytes), _quads.data()));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
}

// ---- capacity and batch membership ----

void ParticleSystemQuad::setTotalParticles(int totalParticles) {
    // The value is limited to 1..kMaxParticles, so 0 or -5 becomes 1.
    const int total = std::clamp(totalParticles, 1, limits::kMaxParticles);
    // Only growth reallocates. After shrinking, the slots above the new total stay allocated but
    // unused.
    if (total > _allocatedParticles) {
        // In a batch the atlas must hold the new slot count from the atlas index on. If it cannot,
        // the call returns before anything changes, including the limit.
        if (_batchNode != nullptr && !batchHasRoom(_batchNode, total)) {
            log("ParticleSystemQuad: the batch's atlas has no room for %d particles", total);
            return;
        }
        // The particle array is replaced by zeroed particles. The counters are reset because they
        // would otherwise refer to discarded particles.
        _particles.assign(static_cast<std::size_t>(total), sParticle{});
        _allocatedParticles = total;
        _particleCount = 0;
        _particleIdx = 0;
        if (_batchNode == nullptr) {
            allocMemory();
            initIndices();
            setupBuffers();
        } else {
            numberAtlasSlots();
        }
        // The freshly zeroed quads, or the atlas slots, need texture coordinates for the new slot
        // count.
        updateTexCoords();
    }
    _totalParticles = total;
    // Emitting total/life particles per second keeps about the whole total alive over one
    // lifetime: 100 particles with a life of 2 s gives 50 per second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    // The system is reset whether the call grew or shrank it.
    resetSystem();
}

bool ParticleSystemQuad::batchHasRoom(const ParticleBatchNode* batchNode, int slots) const {
    const TextureAtlas* atlas = batchNode->getTextureAtlas();
    // There is room when slots [_atlasIndex, _atlasIndex + slots) lie inside the capacity: with
    // capacity 500 and index 450, 50 slots fit and 51 do not. A negative index counts as no room.
    return atlas != nullptr && _atlasIndex >= 0 && _atlasIndex + slots <= atlas->getCapacity();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    // Re-setting the same batch, including null to null, copies and rebuilds nothing.
    if (_batchNode == batchNode) {
        return;
    }
    // The check runs before the base class is told, so a refused join leaves the membership as it
    // was.
    if (batchNode != nullptr && !batchHasRoom(batchNode, _allocatedParticles)) {
        log("ParticleSystemQuad: the batch's atlas has no room for %d particles from %d", _allocatedParticles,
            _atlasIndex);
        return;
    }
    // The previous batch is kept because leaving needs its texture after the base class has
    // switched.
    ParticleBatchNode* previous = _batchNode;
    ParticleSystem::setBatchNode(batchNode);
    // On leaving, the own quads and indices are rebuilt as zeroes. setTexture then writes texture
    // coordinates into them, and only afterwards does setupBuffers upload the quads.
    if (batchNode == nullptr) {
        allocMemory();
        initIndices();
        setTexture(previous->getTexture());
        setupBuffers();
        return;
    }
    // Coming from no batch, the own quads are copied into the atlas and the own storage is freed,
    // which makes draw return early. Moving between two batches copies nothing.
    if (previous == nullptr) {
        V3F_C4B_T2F_Quad* atlasQuads = batchNode->getTextureAtlas()->getQuads() + _atlasIndex;
        std::copy(_quads.begin(), _quads.end(), atlasQuads);
        _quads.clear();
        _quads.shrink_to_fit();
        _indices.clear();
        _indices.shrink_to_fit();
        deleteBuffers();
    }
}

V3F_C4B_T2F_Quad* ParticleSystemQuad::slotQuads() {
    if (_batchNode == nullptr) {
        return _quads.data();
    }
    // Room is checked on every call rather than only when joining.
    if (!batchHasRoom(_batchNode, _allocatedParticles)) {
        return nullptr;
    }
    return _batchNode->getTextureAtlas()->getQuads() + _atlasIndex;
}

// ---- texture coordinates ----

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    // A null texture passes an empty rectangle on.
    setTextureWithRect(texture, texture != nullptr ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect());
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    // The comparison is by GL name rather than by pointer, so two Texture2D objects that wrap one
    // GL texture count as the same.
    const bool sameTexture =
        _texture != nullptr && texture != nullptr && _texture->getName() == texture->getName();
    if (!sameTexture) {
        ParticleSystem::setTexture(texture);
    }
    // This runs even for the same texture, so a new rectangle always takes effect.
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::updateTexCoords() {
    if (_texture != nullptr) {
        initTexCoordsWithRect(Rect(Vec2::ZERO, _texture->getContentSize()));
    }
}

// The first texture row lies at the top of each quad.
void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
    // A null result means a batch atlas without room, and then no coordinates are written.
    V3F_C4B_T2F_Quad* quads = slotQuads();
    if (quads == nullptr) {
        return;
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The rectangle comes in points and is scaled to pixels, then divided by the texture's pixel
    // size to get 0..1 coordinates. At scale 2, rect (16, 0, 32, 32) on a texture 128 pixels wide
    // gives left 32/128 = 0.25 and right 0.25 + 64/128 = 0.75.
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    // Without a texture, the rectangle's own point size is the divisor.
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture != nullptr) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    const float top = rect.origin.y / high;
    // The bottom corners get the larger v (top plus height), so v grows downwards over the quad.
    const float bottom = top + rect.size.height / high;
    // Every allocated slot is written, not only the live ones, so particles emitted later already
    // have coordinates.
    for (int i = 0; i < _allocatedParticles; ++i) {
        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.texCoords = Tex2F(right, top);
    }
}

// ---- one particle's quad and the draw ----

void ParticleSystemQuad::updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) {
    V3F_C4B_T2F_Quad* quads = slotQuads();
    if (quads == nullptr) {
        return;
    }
    // A batched particle carries its own slot, counted from the base that slotQuads already offset
    // by the atlas index. An unbatched one is written at _particleIdx, which draw also uses as the
    // number of quads.
    V3F_C4B_T2F_Quad& quad = quads[_batchNode != nullptr ? static_cast<std::size_t>(particle->atlasIndex)
                                                         : static_cast<std::size_t>(_particleIdx)];
    const Color4B color = quadColor(particle->color, _opacityModifyRGB);
    quad.bl.colors = color;
    quad.br.colors = color;
    quad.tl.colors = color;
    quad.tr.colors = color;

    // The corners sit at plus or minus half the size around the position: a size of 10 puts them 5
    // away on each axis.
    const float half = particle->size / 2.0f;
    float cosine = 1.0f;
    float sine = 0.0f;
    // An unrotated particle skips the trigonometry.
    if (particle->rotation != 0.0f) {
        // The angle is negated so that a positive rotation turns clockwise. At 90 degrees, cosine
        // is 0 and sine is -1, so the offset (half, half) becomes (half, -half).
        const float t = -particle->rotation * kDegreesToRadians;
        cosine = std::cos(t);
        sine = std::sin(t);
    }
    placeCorner(quad.bl, newPosition + turned(-half, -half, cosine, sine));
    placeCorner(quad.br, newPosition + turned(half, -half, cosine, sine));
    placeCorner(quad.tl, newPosition + turned(-half, half, cosine, sine));
    placeCorner(quad.tr, newPosition + turned(half, half, cosine, sine));
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // Nothing is live when _particleIdx is below 1. Empty _quads means the system is batched.
    if (_particleIdx < 1 || _quads.empty()) {
        return;
    }
    // The command gets a pointer into _quads and the live count. Texture name 0 is used when there
    // is no texture.
    _quadCommand.init(getGlobalZOrder(), _texture != nullptr ? _texture->getName() : 0, getGLProgramState(),
                      _blendFunc, _quads.data(), _particleIdx, transform);
    // The command is a member that is reinitialised every frame, and the renderer is given its
    // address.
    renderer->addCommand(&_quadCommand);
}

} // namespace kovra
