// The timeline kinds: each keys one property of a bone, slot, IK constraint or attachment over
// time, fires events, or reorders the slots; curve kinds shape each segment.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

// ---- Base -----------------------------------------------------------------------------------

enum skTimelineType : int {
    SK_TIMELINE_SCALE = 0,
    SK_TIMELINE_ROTATE = 1,
    SK_TIMELINE_TRANSLATE = 2,
    SK_TIMELINE_COLOR = 3,
    SK_TIMELINE_ATTACHMENT = 4,
    SK_TIMELINE_EVENT = 5,
    SK_TIMELINE_DRAWORDER = 6,
    SK_TIMELINE_FFD = 7,
    SK_TIMELINE_IKCONSTRAINT = 8,
};

struct skTimelineTable {
    // Sets the timeline's property for time, mixed by alpha; lastTime bounds the window of keys
    // (attachments, events) that take effect. Events may be null.
    void (*apply)(const skTimeline* self, skSkeleton* skeleton, float lastTime, float time,
                  skEventList* firedEvents, float alpha);
    void (*dispose)(skTimeline* self);
};

// First member of every kind. Indices into the skeleton that a timeline holds come from the reader,
// which checks them; apply still ignores an index that the skeleton does not have.
struct skTimeline {
    skTimelineType type;
    const skTimelineTable* table;
};

void skTimeline_apply(const skTimeline* self, skSkeleton* skeleton, float lastTime, float time,
                      skEventList* firedEvents, float alpha);
void skTimeline_dispose(skTimeline* self);

// ---- Curves ---------------------------------------------------------------------------------

enum skCurveType : int { SK_CURVE_LINEAR = 0, SK_CURVE_STEPPED = 1, SK_CURVE_BEZIER = 2 };
// Floats per segment: the curve type, then nine sampled (x, y) points of a Bezier curve.
constexpr int SK_CURVE_SEGMENT_SIZE = 19;

// Base of the kinds whose segments between keys can be curved. Segment i runs from frame i to i + 1.
struct skCurveTimeline {
    skTimeline super;
    int segmentsCount; // frames - 1
    float* curves;     // segmentsCount × SK_CURVE_SEGMENT_SIZE, all linear at creation
};

// Both ignore a segment index out of range.
void skCurveTimeline_setStepped(skCurveTimeline* self, int frameIndex);
// A cubic Bezier from (0, 0) to (1, 1) with control points (cx1, cy1) and (cx2, cy2).
void skCurveTimeline_setCurve(skCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2,
                              float cy2);
// The eased fraction of segment frameIndex for a linear fraction percent.
float skCurveTimeline_getCurvePercent(const skCurveTimeline* self, int frameIndex, float percent);

// ---- Bone timelines -------------------------------------------------------------------------

// Frames are [time, angle] for rotate and [time, x, y] for translate and scale.
struct skBoneTimeline {
    skCurveTimeline super;
    int framesCount; // floats in frames
    float* frames;
    int boneIndex;
};

using skRotateTimeline = skBoneTimeline;
using skTranslateTimeline = skBoneTimeline;
using skScaleTimeline = skBoneTimeline;

constexpr int SK_ROTATE_FRAME_SIZE = 2;
constexpr int SK_TRANSLATE_FRAME_SIZE = 3;

skRotateTimeline* skRotateTimeline_create(int framesCount);
skTranslateTimeline* skTranslateTimeline_create(int framesCount);
skScaleTimeline* skScaleTimeline_create(int framesCount);

// Setters ignore a frame index out of range, as do all the setters below.
void skRotateTimeline_setFrame(skRotateTimeline* self, int frameIndex, float time, float angle);
// Also sets scale frames.
void skTranslateTimeline_setFrame(skTranslateTimeline* self, int frameIndex, float time, float x, float y);

// ---- Slot colour ----------------------------------------------------------------------------

constexpr int SK_COLOR_FRAME_SIZE = 5;

struct skColorTimeline {
    skCurveTimeline super;
    int framesCount; // floats: [time, r, g, b, a] per frame
    float* frames;
    int slotIndex;
};

skColorTimeline* skColorTimeline_create(int framesCount);
void skColorTimeline_setFrame(skColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                              float a);

// ---- Slot attachment ------------------------------------------------------------------------

struct skAttachmentTimeline {
    skTimeline super;
    int framesCount; // frames
    float* frames;   // times
    int slotIndex;
    char** attachmentNames; // one per frame; null hides the slot
};

skAttachmentTimeline* skAttachmentTimeline_create(int framesCount);
// Stores a copy of attachmentName, or null.
void skAttachmentTimeline_setFrame(skAttachmentTimeline* self, int frameIndex, float time,
                                   const char* attachmentName);

// ---- Events ---------------------------------------------------------------------------------

struct skEventTimeline {
    skTimeline super;
    int framesCount;  // frames
    float* frames;    // times
    skEvent** events; // one per frame; owned
};

skEventTimeline* skEventTimeline_create(int framesCount);
// Takes ownership of event (disposing one set before for the frame).
void skEventTimeline_setFrame(skEventTimeline* self, int frameIndex, float time, skEvent* event);

// ---- Draw order -----------------------------------------------------------------------------

struct skDrawOrderTimeline {
    skTimeline super;
    int framesCount;  // frames
    float* frames;    // times
    int** drawOrders; // per frame: slotsCount slot indices in drawing order, or null for the setup order
    int slotsCount;
};

skDrawOrderTimeline* skDrawOrderTimeline_create(int framesCount, int slotsCount);
// Stores a copy of slotsCount indices, or null.
void skDrawOrderTimeline_setFrame(skDrawOrderTimeline* self, int frameIndex, float time,
                                  const int* drawOrder);

// ---- Deform ---------------------------------------------------------------------------------

// Replaces the vertices of one mesh attachment of one slot.
struct skFFDTimeline {
    skCurveTimeline super;
    int framesCount; // frames
    float* frames;   // times
    int frameVerticesCount;
    float** frameVertices; // per frame: frameVerticesCount floats, or null
    int slotIndex;
    skAttachment* attachment; // not owned
};

skFFDTimeline* skFFDTimeline_create(int framesCount, int frameVerticesCount);
// Stores a copy of frameVerticesCount floats, or null.
void skFFDTimeline_setFrame(skFFDTimeline* self, int frameIndex, float time, const float* vertices);

// ---- IK constraint --------------------------------------------------------------------------

constexpr int SK_IK_FRAME_SIZE = 3;

struct skIkConstraintTimeline {
    skCurveTimeline super;
    int framesCount; // floats: [time, mix, bendDirection] per frame
    float* frames;
    int ikConstraintIndex;
};

skIkConstraintTimeline* skIkConstraintTimeline_create(int framesCount);
void skIkConstraintTimeline_setFrame(skIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection);

} // namespace kovra
