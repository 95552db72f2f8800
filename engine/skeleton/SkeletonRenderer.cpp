// skel::SkeletonRenderer: creation from data or files, the per-frame update, drawing the attachments
// through the polygon batch, debug drawing and the skeleton's conveniences.
#include "engine/skeleton/SkeletonRenderer.h"

#include "engine/core/Log.h"
#include "engine/math/Saturate.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawPrimitives.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/MeshAttachment.h"
#include "engine/skeleton/PolygonBatch.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/SkinnedMeshAttachment.h"
#include "engine/skeleton/Slot.h"
#include "engine/skeleton/SlotData.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <new>

namespace kovra::skel {

// Two triangles over the four corners of a region quad, 0-1-2 and 2-3-0, sharing the diagonal from
// corner 0 to corner 2.
const int quadTriangles[6] = {0, 1, 2, 2, 3, 0};

namespace {

// The vertex capacity handed to PolygonBatch::createWithCapacity when the node is initialized.
constexpr int kBatchCapacity = 2000; // vertices
// The starting size of the world-vertex scratch buffer, in floats. computeWorldVertices grows it
// when an attachment needs more and never shrinks it.
constexpr std::size_t kScratchFloats = 1000;
// drawSkeleton starts every frame with this value, so the first slot's flag (0 or 1) always
// differs from it. That difference forces a flush and a GL::blendFunc call before anything is
// batched.
constexpr int kNoBlendMode = -1; // neither normal (0) nor additive (1): the first slot sets the blend

// What drawing one attachment needs besides its world vertices.
struct Geometry {
    // A null texture tells drawSlot to skip the slot. A default-built Geometry, as returned for
    // bounding boxes, has one.
    Texture2D* texture = nullptr;
    const float* uvs = nullptr;
    const int* triangles = nullptr;
    int trianglesCount = 0;
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// Reads the texture, uvs and the attachment's own colour from any attachment kind that has those
// fields. Triangles are passed in separately because regions use the shared quad table rather than
// their own.
template <class Kind>
Geometry geometry(const SkeletonRenderer& node, const Kind* kind, const int* triangles, int trianglesCount) {
    return {node.getTexture(kind), kind->uvs, triangles, trianglesCount, kind->r, kind->g, kind->b, kind->a};
}

// Dispatches on the attachment type. Bounding boxes, and any type not listed, yield an empty
// Geometry with no texture.
Geometry geometryOf(const SkeletonRenderer& node, const skAttachment* attachment) {
    switch (attachment->type) {
    case SK_ATTACHMENT_REGION:
        return geometry(node, reinterpret_cast<const skRegionAttachment*>(attachment), quadTriangles, 6);
    case SK_ATTACHMENT_MESH: {
        const auto* mesh = reinterpret_cast<const skMeshAttachment*>(attachment);
        return geometry(node, mesh, mesh->triangles, mesh->trianglesCount);
    }
    case SK_ATTACHMENT_SKINNED_MESH: {
        const auto* mesh = reinterpret_cast<const skSkinnedMeshAttachment*>(attachment);
        return geometry(node, mesh, mesh->triangles, mesh->trianglesCount);
    }
    case SK_ATTACHMENT_BOUNDING_BOX:
        break;
    }
    return {};
}

// Each channel keeps the low 8 bits of its truncated value.
uint8_t channel(float value) {
    // The float is first converted to int by truncateSaturating and then narrowed to uint8_t. For
    // example, 127.9 becomes 127.
    return static_cast<uint8_t>(truncateSaturating<int>(value));
}

// The attachment's rendererObject is treated as an atlas region, and the texture is its page's
// rendererObject. The result is null when either the region or its page is missing.
Texture2D* pageTexture(const void* atlasRegion) {
    const auto* region = static_cast<const skAtlasRegion*>(atlasRegion);
    return region && region->page ? static_cast<Texture2D*>(region->page->rendererObject) : nullptr;
}

// A file of the game's own that is missing has been named as a broken install in the asking.
bool fileExists(const std::string& name) {
    // Returns true only when FileUtils is available and reports that the file exists. The log line
    // is skipped for names that isNamedAsBroken reports.
    FileUtils* files = FileUtils::getInstance();
    if (files && files->isFileExist(name)) {
        return true;
    }
    if (!files || !files->isNamedAsBroken(name)) {
        log("Skeleton: file not found: %s", name.c_str());
    }
    return false;
}

} // namespace

// ---- Creation -------------------------------------------------------------------------------

SkeletonRenderer* SkeletonRenderer::createWithData(skSkeletonData* skeletonData, bool ownsSkeletonData) {
    // With nothrow new, a failed allocation reaches adopt as null. The SkeletonFiles is empty
    // because no atlas is read on this path.
    return adopt(new (std::nothrow) SkeletonRenderer(skeletonData, ownsSkeletonData), {});
}

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile,
                                                   const std::string& atlasFile, float scale) {
    // Both files are checked and read before any node exists. On failure null is returned and
    // nothing is constructed; the node made on success owns the data (true).
    const SkeletonFiles files = readFiles(skeletonDataFile, atlasFile, scale);
    return files.data ? adopt(new (std::nothrow) SkeletonRenderer(files.data, true), files) : nullptr;
}

SkeletonRenderer::SkeletonRenderer(skSkeletonData* skeletonData, bool ownsSkeletonData)
    : _skeletonData(skeletonData), _ownsSkeletonData(ownsSkeletonData) {
    // initialize runs first so the scratch buffer, batch and program are set up even when no
    // skeleton can be made. With null data, _skeleton stays null.
    initialize();
    _skeleton = skeletonData ? skSkeleton_create(skeletonData) : nullptr;
}

void SkeletonRenderer::initialize() {
    _worldVertices.resize(kScratchFloats);
    _batch = PolygonBatch::createWithCapacity(kBatchCapacity);
    if (_batch) {
        // Balanced by the release in the destructor.
        _batch->retain();
    }
    // Premultiplied-alpha blending goes together with the opacity-modify flag. That flag makes
    // drawSlot scale the RGB channels by alpha.
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setOpacityModifyRGB(true);
    if (GLProgramState* state =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR)) {
        setGLProgramState(state);
    } else {
        log("Skeleton: no program %s", GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    }
    // Runs later, when the renderer executes the command. It uses the transform and flags that
    // draw stored for the current frame.
    _drawCommand.func = [this] {
        drawSkeleton(_drawTransform, _drawFlags);
    };
    // Makes update run every frame, which advances the skeleton.
    scheduleUpdate();
}

SkeletonRenderer::~SkeletonRenderer() {
    // The skeleton is disposed before the data it was created from, and the atlas after the data.
    skSkeleton_dispose(_skeleton);
    if (_ownsSkeletonData) {
        skSkeletonData_dispose(_skeletonData);
    }
    skAtlas_dispose(_atlas);
    if (_batch) {
        _batch->release();
    }
}

SkeletonRenderer::SkeletonFiles SkeletonRenderer::readFiles(const std::string& skeletonDataFile,
                                                            const std::string& atlasFile, float scale) {
    // The atlas is checked first, and || stops early. If the atlas is missing, the skeleton file
    // is neither checked nor logged.
    if (!fileExists(atlasFile) || !fileExists(skeletonDataFile)) {
        return {};
    }
    skAtlas* atlas = skAtlas_createFromFile(atlasFile.c_str(), nullptr);
    if (!atlas) {
        log("Skeleton: invalid atlas %s", atlasFile.c_str());
        return {};
    }
    skSkeletonJson* json = skSkeletonJson_create(atlas);
    // Set before reading, because the reader applies scale while reading. A scale of 0.5 halves
    // lengths and positions.
    json->scale = scale;
    skSkeletonData* data = skSkeletonJson_readSkeletonDataFile(json, skeletonDataFile.c_str());
    if (json->error) {
        // Without data the reading failed; with data only an animation was dropped.
        log("Skeleton: %s in %s", json->error, skeletonDataFile.c_str());
    }
    skSkeletonJson_dispose(json);
    // On failure nothing else holds the atlas, so it is disposed here. On success both atlas and
    // data pass to the caller.
    if (!data) {
        skAtlas_dispose(atlas);
        return {};
    }
    return {atlas, data};
}

// With no node, the files are disposed here. Otherwise the atlas is handed to the node before the
// checks, so a release on failure frees it through the destructor. A node that passes the checks
// is autoreleased.
bool SkeletonRenderer::finishCreate(SkeletonRenderer* node, const SkeletonFiles& files) {
    if (!node) {
        skSkeletonData_dispose(files.data);
        skAtlas_dispose(files.atlas);
        return false;
    }
    node->_atlas = files.atlas;
    if (!node->_skeleton || !node->_batch) {
        log("Skeleton: skeleton data missing or without bones");
        node->release();
        return false;
    }
    node->autorelease();
    return true;
}

// ---- The node -------------------------------------------------------------------------------

void SkeletonRenderer::update(float delta) {
    // Time is scaled before reaching the skeleton. A delta of 0.016 with a time scale of 0.5
    // advances it by 0.008.
    skSkeleton_update(_skeleton, delta * _timeScale);
}

void SkeletonRenderer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Only records the state and queues the reused command with the node's global Z order. The
    // actual drawing happens when the command's func calls drawSkeleton.
    _drawCommand.init(getGlobalZOrder());
    _drawTransform = transform;
    _drawFlags = flags;
    renderer->addCommand(&_drawCommand);
}

// Takes the world vertices of every slot, scales them by the node's scale and offsets them by its
// position. For x from -10 to 30, scaleX 2 and position.x 100, the rect starts at 80 with width
// 80. Bounding-box attachments add nothing, and with no vertices at all the result is a zero-size
// rect at the position.
Rect SkeletonRenderer::getBoundingBox() const {
    const float scaleX = getScaleX();
    const float scaleY = getScaleY();
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    bool found = false;
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        const int count = computeWorldVertices(_skeleton->slots[i]);
        // Reads x,y pairs; the j + 1 bound leaves out an unpaired last float.
        for (int j = 0; j + 1 < count; j += 2) {
            const float x = _worldVertices[static_cast<std::size_t>(j)] * scaleX;
            const float y = _worldVertices[static_cast<std::size_t>(j) + 1] * scaleY;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            found = true;
        }
    }
    const Vec2& position = getPosition();
    if (!found) {
        return Rect(position.x, position.y, 0.0f, 0.0f);
    }
    return Rect(minX + position.x, minY + position.y, maxX - minX, maxY - minY);
}

void SkeletonRenderer::setOpacityModifyRGB(bool value) {
    // Read by drawSlot to choose between premultiplied and straight colour.
    _premultipliedAlpha = value;
}

bool SkeletonRenderer::isOpacityModifyRGB() const {
    return _premultipliedAlpha;
}

// ---- Drawing --------------------------------------------------------------------------------

void SkeletonRenderer::drawSkeleton(const Mat4& transform, uint32_t) {
    GLProgramState* programState = getGLProgramState();
    if (!programState) {
        return;
    }
    programState->apply(transform);
    const Color3B& color = getDisplayedColor();
    // The node's colour and opacity become 0-to-1 factors on the skeleton. An opacity of 128 gives
    // about 0.502.
    _skeleton->r = color.r / 255.0f;
    _skeleton->g = color.g / 255.0f;
    _skeleton->b = color.b / 255.0f;
    _skeleton->a = getDisplayedOpacity() / 255.0f;
    int additiveMode = kNoBlendMode;
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        // Slots are drawn in drawOrder, not slot order, so later slots paint over earlier ones.
        drawSlot(_skeleton->drawOrder[i], additiveMode);
    }
    // Draws whatever is still batched after the last slot, before the debug primitives go on top.
    _batch->flush();
    if (_debugSlots || _debugBones) {
        drawDebug(transform);
    }
}

// Skips slots with no attachment or no texture. When the blend mode changes, the batch is flushed
// first so vertices already batched keep the previous blend. Additive slots use GL_ONE as
// destination; normal slots use _blendFunc.dst.
void SkeletonRenderer::drawSlot(const skSlot* slot, int& additiveMode) {
    if (!slot->attachment) {
        return;
    }
    const Geometry geometry = geometryOf(*this, slot->attachment);
    if (!geometry.texture) {
        return;
    }
    const int verticesCount = computeWorldVertices(slot);
    const int additive = slot->data->additiveBlending ? 1 : 0;
    if (additive != additiveMode) {
        _batch->flush();
        GL::blendFunc(_blendFunc.src, additive ? GL_ONE : _blendFunc.dst);
        additiveMode = additive;
    }
    // With attachment alpha 1, skeleton alpha 0.5 and slot alpha 1, alpha is 127.5. Premultiplied,
    // the multiplier is 127 and a full red channel becomes 127. Otherwise red stays 255, and alpha
    // is 127 in both cases.
    const float alpha = geometry.a * _skeleton->a * slot->a * 255.0f;
    const float multiplier =
        _premultipliedAlpha ? static_cast<float>(truncateSaturating<int>(alpha)) : 255.0f;
    const Color4B color(channel(multiplier * geometry.r * _skeleton->r * slot->r),
                        channel(multiplier * geometry.g * _skeleton->g * slot->g),
                        channel(multiplier * geometry.b * _skeleton->b * slot->b), channel(alpha));
    // The world vertices must be passed on right away, because the next computeWorldVertices call
    // overwrites the shared buffer.
    if (!_batch->add(geometry.texture, _worldVertices.data(), geometry.uvs, verticesCount, geometry.triangles,
                     geometry.trianglesCount, color)) {
        reportRefused(slot->attachment);
    }
}

// Writes the attachment's vertices into the shared scratch buffer and returns how many floats it
// filled. A negative count is clamped to 0, and the buffer is grown to fit before writing.
int SkeletonRenderer::computeWorldVertices(const skSlot* slot) const {
    const skAttachment* attachment = slot->attachment;
    if (!attachment || attachment->type == SK_ATTACHMENT_BOUNDING_BOX) {
        return 0;
    }
    const int count = std::max(skAttachment_getWorldVerticesCount(attachment), 0);
    if (static_cast<std::size_t>(count) > _worldVertices.size()) {
        _worldVertices.resize(static_cast<std::size_t>(count));
    }
    float* out = _worldVertices.data();
    switch (attachment->type) {
    case SK_ATTACHMENT_REGION:
        skRegionAttachment_computeWorldVertices(reinterpret_cast<const skRegionAttachment*>(attachment),
                                                slot->bone, out);
        return count;
    case SK_ATTACHMENT_MESH:
        skMeshAttachment_computeWorldVertices(reinterpret_cast<const skMeshAttachment*>(attachment), slot,
                                              out);
        return count;
    case SK_ATTACHMENT_SKINNED_MESH:
        skSkinnedMeshAttachment_computeWorldVertices(
            reinterpret_cast<const skSkinnedMeshAttachment*>(attachment), slot, out);
        return count;
    case SK_ATTACHMENT_BOUNDING_BOX:
        break;
    }
    return 0;
}

void SkeletonRenderer::reportRefused(const skAttachment* attachment) {
    // Each refused attachment is logged once per node. _refused keeps every distinct attachment it
    // has seen, searched linearly.
    if (std::find(_refused.begin(), _refused.end(), attachment) != _refused.end()) {
        return;
    }
    _refused.push_back(attachment);
    log("Skeleton: attachment %s has geometry that cannot be drawn",
        attachment->name ? attachment->name : "");
}

// Immediate primitives over the skeleton, in the node's space.
void SkeletonRenderer::drawDebug(const Mat4& transform) const {
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, transform);
    if (_debugSlots) {
        DrawPrimitives::setDrawColor4B(0, 0, 255, 255);
        KV_GL(LineWidth(1.0f));
        for (int i = 0; i < _skeleton->slotsCount; ++i) {
            const skSlot* slot = _skeleton->drawOrder[i];
            // Only region attachments are outlined, as closed quads through their four corners.
            if (!slot->attachment || slot->attachment->type != SK_ATTACHMENT_REGION) {
                continue;
            }
            computeWorldVertices(slot);
            const float* v = _worldVertices.data();
            const Vec2 corners[4] = {
                Vec2(v[SK_VERTEX_X1], v[SK_VERTEX_Y1]), Vec2(v[SK_VERTEX_X2], v[SK_VERTEX_Y2]),
                Vec2(v[SK_VERTEX_X3], v[SK_VERTEX_Y3]), Vec2(v[SK_VERTEX_X4], v[SK_VERTEX_Y4])};
            DrawPrimitives::drawPoly(corners, 4, true);
        }
    }
    if (_debugBones) {
        KV_GL(LineWidth(2.0f));
        DrawPrimitives::setDrawColor4B(255, 0, 0, 255);
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const skBone* bone = _skeleton->bones[i];
            const float length = bone->data->length;
            // Each bone is drawn as a line from its world origin along its local x axis (m00,
            // m10), scaled by its length.
            DrawPrimitives::drawLine(
                Vec2(bone->worldX, bone->worldY),
                Vec2(length * bone->m00 + bone->worldX, length * bone->m10 + bone->worldY));
        }
        DrawPrimitives::setPointSize(4.0f);
        DrawPrimitives::setDrawColor4B(0, 0, 255, 255);
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const skBone* bone = _skeleton->bones[i];
            DrawPrimitives::drawPoint(Vec2(bone->worldX, bone->worldY));
            // The first bone's point is drawn blue; the colour switches after it, so every later
            // bone's point is green.
            if (i == 0) {
                DrawPrimitives::setDrawColor4B(0, 255, 0, 255);
            }
        }
        // Restores the line width of 1 that the slot outlines also use.
        KV_GL(LineWidth(1.0f));
    }
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void SkeletonRenderer::setBlendFunc(const BlendFunc& blendFunc) {
    // Takes effect at the next blend switch in drawSlot. Normal slots use both factors; additive
    // slots keep only the source factor.
    _blendFunc = blendFunc;
}

const BlendFunc& SkeletonRenderer::getBlendFunc() const {
    return _blendFunc;
}

Texture2D* SkeletonRenderer::getTexture(const skRegionAttachment* attachment) const {
    return pageTexture(attachment->rendererObject);
}

Texture2D* SkeletonRenderer::getTexture(const skMeshAttachment* attachment) const {
    return pageTexture(attachment->rendererObject);
}

Texture2D* SkeletonRenderer::getTexture(const skSkinnedMeshAttachment* attachment) const {
    return pageTexture(attachment->rendererObject);
}

// ---- The skeleton ---------------------------------------------------------------------------

void SkeletonRenderer::updateWorldTransform() {
    skSkeleton_updateWorldTransform(_skeleton);
}

void SkeletonRenderer::setToSetupPose() {
    skSkeleton_setToSetupPose(_skeleton);
}

void SkeletonRenderer::setBonesToSetupPose() {
    skSkeleton_setBonesToSetupPose(_skeleton);
}

void SkeletonRenderer::setSlotsToSetupPose() {
    skSkeleton_setSlotsToSetupPose(_skeleton);
}

skBone* SkeletonRenderer::findBone(const std::string& boneName) const {
    return skSkeleton_findBone(_skeleton, boneName.c_str());
}

skSlot* SkeletonRenderer::findSlot(const std::string& slotName) const {
    return skSkeleton_findSlot(_skeleton, slotName.c_str());
}

// An empty name clears the skin. An unknown name returns false and changes nothing. Otherwise each
// slot's setup attachment name is looked up again, and a slot whose lookup fails keeps its current
// attachment.
bool SkeletonRenderer::setSkin(const std::string& skinName) {
    skSkin* skin = nullptr;
    if (!skinName.empty()) {
        skin = skSkeletonData_findSkin(_skeleton->data, skinName.c_str());
        if (!skin) {
            return false;
        }
    }
    _skeleton->skin = skin;
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        skSlot* slot = _skeleton->slots[i];
        const char* name = slot->data->attachmentName;
        if (skAttachment* attachment =
                name ? skSkeleton_getAttachmentForSlotIndex(_skeleton, i, name) : nullptr) {
            skSlot_setAttachment(slot, attachment);
        }
    }
    return true;
}

skAttachment* SkeletonRenderer::getAttachment(const std::string& slotName,
                                              const std::string& attachmentName) const {
    return skSkeleton_getAttachmentForSlotName(_skeleton, slotName.c_str(), attachmentName.c_str());
}

bool SkeletonRenderer::setAttachment(const std::string& slotName, const std::string& attachmentName) {
    // The nonzero result of skSkeleton_setAttachment is mapped to true.
    return skSkeleton_setAttachment(_skeleton, slotName.c_str(), attachmentName.c_str()) != 0;
}

} // namespace kovra::skel
