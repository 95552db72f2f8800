// skel::SkeletonRenderer: the scene node that owns one runtime skeleton, advances its clock and draws
// its region and mesh attachments.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/BlendProtocol.h"
#include "engine/scene/Node.h"
#include "engine/skeleton/SkeletonRuntime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {
class Renderer;
class Texture2D;
struct skAtlas;
struct skMeshAttachment;
struct skRegionAttachment;
struct skSkinnedMeshAttachment;
} // namespace kovra

namespace kovra::skel {

class PolygonBatch;

// The six indices that draw a region attachment's four corners as two triangles.
extern const int quadTriangles[6];

// A node over shared skeleton data: it builds its own skSkeleton from the data, advances the
// skeleton's clock in its per-frame update (scaled by the time scale) and draws the attachments in
// draw order, with premultiplied-alpha colours computed on the CPU, through one custom command per
// frame. Attachments of one texture and blend mode share a draw call; a slot with additive blending
// switches the blend function. The world transforms are the caller's to compute (SkeletonAnimation
// does it in its update).
//
// Scratch buffers grow to the largest attachment. An attachment whose geometry cannot be drawn (a
// triangle count that is not a multiple of 3, an index outside its vertices, more vertices than
// 16-bit indices reach) is skipped, and logged the first time the node meets it. Main thread only.
class SkeletonRenderer : public Node, public BlendProtocol {
public:
    // Autoreleased; null, with a log line, for null data or data without bones. The node disposes the
    // data with itself when it owns it.
    static SkeletonRenderer* createWithData(skSkeletonData* skeletonData, bool ownsSkeletonData = false);
    // Reads the atlas and the skeleton file (lengths multiplied by scale); the node owns both. Null,
    // with one log line naming the file, when either cannot be read.
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                            float scale = 1.0f);

    ~SkeletonRenderer() override;

    // ---- the node ----
    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The box around every region and mesh attachment's world vertices, in slot order, scaled by the
    // node's scale and moved by its position (rotation, skew and anchor are not taken into account).
    // With no such attachment: an empty box at the node's position.
    Rect getBoundingBox() const override;
    // With the flag set (the start), colours are premultiplied by alpha.
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    // ---- drawing ----
    // Runs inside the render pass, from the node's custom command.
    virtual void drawSkeleton(const Mat4& transform, uint32_t flags);
    // Normal slots blend with (src, dst), additive ones with (src, GL_ONE).
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    // The page texture of the atlas region behind the attachment; null without one.
    virtual Texture2D* getTexture(const skRegionAttachment* attachment) const;
    virtual Texture2D* getTexture(const skMeshAttachment* attachment) const;
    virtual Texture2D* getTexture(const skSkinnedMeshAttachment* attachment) const;
    // Draws slot quads (blue) and bones (red lines, root point blue, the others green) on top.
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugBonesEnabled() const { return _debugBones; }

    // ---- the skeleton ----
    skSkeleton* getSkeleton() const { return _skeleton; }
    // Multiplies every update's delta.
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    // Recomputes every bone's world transform from the current pose.
    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // Exact names; null when nothing has the name.
    skBone* findBone(const std::string& boneName) const;
    skSlot* findSlot(const std::string& slotName) const;
    // Searches the named skin before the default skin from now on; the empty name leaves only the
    // default skin. Slots showing their setup attachment take the new skin's one of that name. False,
    // changing nothing, when no skin has the name.
    bool setSkin(const std::string& skinName);
    // The attachment the skins hold for the slot under the name; null when none.
    skAttachment* getAttachment(const std::string& slotName, const std::string& attachmentName) const;
    // False when the slot or the attachment does not exist (the empty name finds nothing).
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);

protected:
    // What createWithFile reads, both null after a failure (which has been logged).
    struct SkeletonFiles {
        skAtlas* atlas = nullptr;
        skSkeletonData* data = nullptr;
    };

    // The skeleton is null when the data has no bones. Every creation, a subclass's too, ends in
    // finishCreate, which refuses such a node, so the other operations can rely on the skeleton.
    SkeletonRenderer(skSkeletonData* skeletonData, bool ownsSkeletonData);

    static SkeletonFiles readFiles(const std::string& skeletonDataFile, const std::string& atlasFile,
                                   float scale);
    // Gives the node the atlas of files and autoreleases it. False, having disposed the node and
    // what files hold, when the node could not be made or has no skeleton.
    static bool finishCreate(SkeletonRenderer* node, const SkeletonFiles& files);
    // finishCreate for a create function: the node, or null.
    template <class NodeType> static NodeType* adopt(NodeType* node, const SkeletonFiles& files) {
        return finishCreate(node, files) ? node : nullptr;
    }

private:
    void initialize();
    // Computes the attachment's world vertices into the scratch buffer; the number of floats
    // written, or 0 for a kind that has none to draw or measure.
    int computeWorldVertices(const skSlot* slot) const;
    void drawSlot(const skSlot* slot, int& additiveMode);
    void drawDebug(const Mat4& transform) const;
    // Logs the first refusal of each attachment.
    void reportRefused(const skAttachment* attachment);

    skSkeletonData* _skeletonData; // owned when _ownsSkeletonData
    bool _ownsSkeletonData;
    skAtlas* _atlas = nullptr; // owned; set only by createWithFile
    CustomCommand _drawCommand;
    BlendFunc _blendFunc;
    PolygonBatch* _batch = nullptr;            // retained
    mutable std::vector<float> _worldVertices; // scratch for one attachment, grown as needed
    bool _premultipliedAlpha = false;
    skSkeleton* _skeleton = nullptr; // owned
    float _timeScale = 1.0f;
    bool _debugSlots = false;
    bool _debugBones = false;
    Mat4 _drawTransform; // what the command draws with, kept so that binding it allocates nothing
    uint32_t _drawFlags = 0;
    std::vector<const skAttachment*> _refused; // already logged
};

} // namespace kovra::skel
