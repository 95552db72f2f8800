// The timeline kinds: creation, frame setters, curves and the rule by which each kind applies
// itself to a skeleton.
#include "engine/skeleton/Timeline.h"

#include "engine/skeleton/Bone.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/Event.h"
#include "engine/skeleton/IkConstraint.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/Slot.h"

#include <cstring>

namespace kovra {

namespace {

// The time used for the end of a loop: the largest int as a float.
constexpr float kLoopEnd = 2147483648.0f;

// ---- Helpers --------------------------------------------------------------------------------

int nonNegative(int count) {
    // Negative counts from callers become 0, so the array allocations below ask for zero elements
    // instead of a wrapped, huge size.
    return count > 0 ? count : 0;
}

// Index (in floats) of the first frame whose time exceeds target. Meant for a target inside the
// keyed range; it reads only frames 1 to the last, whatever the target.
int binarySearch(const float* values, int length, float target, int step) {
    // length / step is the number of frames N. The search runs over frames 1 to N-1 and never
    // returns frame 0. With fewer than two frames it returns 0.
    int high = length / step - 2;
    if (high < 0) {
        return 0;
    }
    // With exactly two frames, frame 1 is the only candidate.
    if (high == 0) {
        return step;
    }
    int low = 0;
    int current = high / 2;
    for (;;) {
        // Compares with frame current + 1. For example, with times [0, 1, 2, 3] and a target of
        // 1.5 the range narrows to low = high = 1, and the search returns index 2, whose time of 2
        // is the first above 1.5.
        if (values[(current + 1) * step] <= target) {
            low = current + 1;
        } else {
            high = current;
        }
        if (low == high) {
            return (low + 1) * step;
        }
        current = (low + high) / 2;
    }
}

float clampUnit(float value) {
    if (value < 0.0f) {
        return 0.0f;
    }
    return value > 1.0f ? 1.0f : value;
}

// Eased position between the frame before floats index i and the frame at i.
float segmentPercent(const skCurveTimeline* self, const float* frames, int i, int frameSize, float time) {
    const float frameTime = frames[i];
    const float prevTime = frames[i - frameSize];
    // The fraction of the segment already covered, clamped to 0..1. With a previous frame at 1,
    // the next at 3 and a time of 1.5: 1 - (1.5 - 3) / (1 - 3) = 0.25.
    const float percent = clampUnit(1.0f - (time - frameTime) / (prevTime - frameTime));
    // i / frameSize is the index of the later frame, so the segment that ends at it is that index
    // minus one. For example, i = 10 with a frame size of 5 is frame 2, which ends segment 1.
    return skCurveTimeline_getCurvePercent(self, i / frameSize - 1, percent);
}

// Whether time lies at or after the last frame (NaN counts as after, so it never reaches a search).
bool isAfterLast(const float* frames, int framesCount, int frameSize, float time) {
    return !(time < frames[framesCount - frameSize]);
}

// The frame in force at time for the kinds keyed by time alone.
int frameIndexAt(const float* frames, int framesCount, float time) {
    // Callers have already ruled out times before the first frame. After the last key, the last
    // frame stays in force.
    if (isAfterLast(frames, framesCount, 1, time)) {
        return framesCount - 1;
    }
    // binarySearch returns the first frame after time, so the frame before it is the one in force.
    return binarySearch(frames, framesCount, time, 1) - 1;
}

bool validIndex(int index, int count) {
    return index >= 0 && index < count;
}

void initCurveTimeline(skCurveTimeline* self, skTimelineType type, const skTimelineTable* table, int frames) {
    self->super.type = type;
    self->super.table = table;
    // A curve is kept only for each gap between consecutive frames, so 0 or 1 frame gives no
    // segments.
    self->segmentsCount = frames > 1 ? frames - 1 : 0;
    self->curves = skNewArray(float, self->segmentsCount* SK_CURVE_SEGMENT_SIZE);
}

void initTimeline(skTimeline* self, skTimelineType type, const skTimelineTable* table) {
    self->type = type;
    self->table = table;
}

// The curve kinds whose frames hold their values inline: bones, colour and IK.
template <class Keyed> void disposeKeyed(skTimeline* timeline) {
    auto* self = reinterpret_cast<Keyed*>(timeline);
    skFree(self->super.curves);
    skFree(self->frames);
    skFree(self);
}

template <class Keyed>
Keyed* createKeyed(int frames, int frameSize, skTimelineType type, const skTimelineTable* table) {
    auto* self = skNew(Keyed);
    frames = nonNegative(frames);
    initCurveTimeline(&self->super, type, table, frames);
    // framesCount counts floats, not frames: the frame count times frameSize. This is why the
    // frame setters divide it by the frame size to check an index.
    self->framesCount = frames * frameSize;
    self->frames = skNewArray(float, self->framesCount);
    return self;
}

// ---- Bone timelines -------------------------------------------------------------------------

skBone* boneOf(const skSkeleton* skeleton, int boneIndex) {
    // A bone index outside the skeleton makes the timeline do nothing, so it cannot write into a
    // skeleton built from other data.
    return validIndex(boneIndex, skeleton->bonesCount) ? skeleton->bones[boneIndex] : nullptr;
}

void applyRotate(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventList*,
                 float alpha) {
    const auto* self = reinterpret_cast<const skRotateTimeline*>(timeline);
    const float* frames = self->frames;
    const int count = self->framesCount;
    skBone* bone = boneOf(skeleton, self->boneIndex);
    // Before the first key, and for a timeline without a whole frame, the bone's rotation is left
    // as it is.
    if (count < SK_ROTATE_FRAME_SIZE || !bone || time < frames[0]) {
        return;
    }
    if (isAfterLast(frames, count, SK_ROTATE_FRAME_SIZE, time)) {
        // Keyed angles are offsets from the setup rotation. The difference is wrapped so the bone
        // turns the short way. For example, setup 0, key 170 and current -170 give 340, which
        // wraps to -20, so at alpha 1 the bone ends at -190, the same direction as 170.
        const float amount = skWrapDegrees(bone->data->rotation + frames[count - 1] - bone->rotation);
        bone->rotation += amount * alpha;
        return;
    }
    // i indexes the next frame's time. The previous angle sits at i - 1 and the next angle at i +
    // 1.
    const int i = binarySearch(frames, count, time, SK_ROTATE_FRAME_SIZE);
    const float previous = frames[i - 1];
    const float percent = segmentPercent(&self->super, frames, i, SK_ROTATE_FRAME_SIZE, time);
    // Wrapping the key-to-key difference makes the interpolation take the short way round. For
    // example, previous 170 and next -170 give -340, which wraps to 20.
    const float delta = skWrapDegrees(frames[i + 1] - previous);
    // The target is wrapped again relative to the current rotation, so blending with alpha moves
    // along the shorter direction.
    const float amount = skWrapDegrees(bone->data->rotation + previous + delta * percent - bone->rotation);
    bone->rotation += amount * alpha;
}

// Where a translate or scale timeline puts (x, y) at time, before the bone's setup values.
bool sampleXY(const skBoneTimeline* self, float time, float* x, float* y) {
    const float* frames = self->frames;
    const int count = self->framesCount;
    // Translate and scale share one layout of (time, x, y), so translate's frame size serves both.
    if (count < SK_TRANSLATE_FRAME_SIZE || time < frames[0]) {
        return false;
    }
    // After the last key, the last frame's x and y hold.
    if (isAfterLast(frames, count, SK_TRANSLATE_FRAME_SIZE, time)) {
        *x = frames[count - 2];
        *y = frames[count - 1];
        return true;
    }
    const int i = binarySearch(frames, count, time, SK_TRANSLATE_FRAME_SIZE);
    const float prevX = frames[i - 2];
    const float prevY = frames[i - 1];
    const float percent = segmentPercent(&self->super, frames, i, SK_TRANSLATE_FRAME_SIZE, time);
    *x = prevX + (frames[i + 1] - prevX) * percent;
    *y = prevY + (frames[i + 2] - prevY) * percent;
    return true;
}

void applyTranslate(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventList*,
                    float alpha) {
    const auto* self = reinterpret_cast<const skTranslateTimeline*>(timeline);
    skBone* bone = boneOf(skeleton, self->boneIndex);
    float x;
    float y;
    if (!bone || !sampleXY(self, time, &x, &y)) {
        return;
    }
    // Keyed translation is added to the setup position, and alpha blends from the current position
    // toward that target. At alpha 1 the bone lands on the target exactly.
    bone->x += (bone->data->x + x - bone->x) * alpha;
    bone->y += (bone->data->y + y - bone->y) * alpha;
}

void applyScale(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventList*,
                float alpha) {
    const auto* self = reinterpret_cast<const skScaleTimeline*>(timeline);
    skBone* bone = boneOf(skeleton, self->boneIndex);
    float x;
    float y;
    if (!bone || !sampleXY(self, time, &x, &y)) {
        return;
    }
    // Keyed scale multiplies the setup scale. For example, setup 2 with a key of 1.5 targets 3.
    bone->scaleX += (bone->data->scaleX * x - bone->scaleX) * alpha;
    bone->scaleY += (bone->data->scaleY * y - bone->scaleY) * alpha;
}

const skTimelineTable kRotateTable = {applyRotate, disposeKeyed<skBoneTimeline>};
const skTimelineTable kTranslateTable = {applyTranslate, disposeKeyed<skBoneTimeline>};
const skTimelineTable kScaleTable = {applyScale, disposeKeyed<skBoneTimeline>};

// ---- Colour ---------------------------------------------------------------------------------

void applyColor(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventList*,
                float alpha) {
    const auto* self = reinterpret_cast<const skColorTimeline*>(timeline);
    const float* frames = self->frames;
    const int count = self->framesCount;
    // A slot index outside the skeleton, or a time before the first key, leaves the slot's colour
    // alone.
    if (count < SK_COLOR_FRAME_SIZE || !validIndex(self->slotIndex, skeleton->slotsCount) ||
        time < frames[0]) {
        return;
    }
    float color[4];
    if (isAfterLast(frames, count, SK_COLOR_FRAME_SIZE, time)) {
        // The last four floats are the last frame's r, g, b and a.
        std::memcpy(color, frames + count - 4, sizeof color);
    } else {
        const int i = binarySearch(frames, count, time, SK_COLOR_FRAME_SIZE);
        const float percent = segmentPercent(&self->super, frames, i, SK_COLOR_FRAME_SIZE, time);
        for (int c = 0; c < 4; ++c) {
            // The previous frame's colour starts at i - 4 (its r, just after its time), and the
            // next frame's at i + 1.
            const float previous = frames[i - 4 + c];
            color[c] = previous + (frames[i + 1 + c] - previous) * percent;
        }
    }
    skSlot* slot = skeleton->slots[self->slotIndex];
    float* components[4] = {&slot->r, &slot->g, &slot->b, &slot->a};
    for (int c = 0; c < 4; ++c) {
        // Below 1, alpha blends toward the keyed colour. At 1 or above, the colour is set directly
        // rather than pushed past the key.
        if (alpha < 1.0f) {
            *components[c] += (color[c] - *components[c]) * alpha;
        } else {
            *components[c] = color[c];
        }
    }
}

const skTimelineTable kColorTable = {applyColor, disposeKeyed<skColorTimeline>};

// ---- Attachment -----------------------------------------------------------------------------

void disposeAttachmentTimeline(skTimeline* timeline) {
    // Unset frames hold null names, and skFree is called on them as well.
    auto* self = reinterpret_cast<skAttachmentTimeline*>(timeline);
    for (int i = 0; i < self->framesCount; ++i) {
        skFree(self->attachmentNames[i]);
    }
    skFree(self->attachmentNames);
    skFree(self->frames);
    skFree(self);
}

// looped says that this call already is the pass to the end of a loop, so it does not recurse.
void applyAttachmentWindow(const skAttachmentTimeline* self, skSkeleton* skeleton, float lastTime, float time,
                           bool looped) {
    const float* frames = self->frames;
    const int count = self->framesCount;
    if (count < 1 || !validIndex(self->slotIndex, skeleton->slotsCount)) {
        return;
    }
    if (time < frames[0]) {
        // When the clock has wrapped to before the first key, a pass up to the end of the loop
        // still applies any key that falls between lastTime and the end.
        if (lastTime > time && !looped) {
            applyAttachmentWindow(self, skeleton, lastTime, kLoopEnd, true);
        }
        return;
    }
    // After a wrap, lastTime becomes -1 so that keys from the start of the loop, including one at
    // time 0, count as reached. A looped pass that itself sees time go backwards stops, so it
    // cannot recurse again.
    if (lastTime > time) {
        if (looped) {
            return;
        }
        lastTime = -1.0f;
    }
    const int frameIndex = frameIndexAt(frames, count, time);
    // Only a key reached since lastTime changes the attachment. Between keys, the slot keeps
    // whatever was set later by code or by another timeline. For example, with keys at 0 and 2,
    // lastTime 1 and time 1.5, the key at 0 is older than lastTime and nothing changes.
    if (frames[frameIndex] < lastTime) {
        return;
    }
    // A null name at a key hides the slot.
    const char* name = self->attachmentNames[frameIndex];
    skAttachment* attachment =
        name ? skSkeleton_getAttachmentForSlotIndex(skeleton, self->slotIndex, name) : nullptr;
    skSlot_setAttachment(skeleton->slots[self->slotIndex], attachment);
}

void applyAttachment(const skTimeline* timeline, skSkeleton* skeleton, float lastTime, float time,
                     skEventList*, float) {
    applyAttachmentWindow(reinterpret_cast<const skAttachmentTimeline*>(timeline), skeleton, lastTime, time,
                          false);
}

const skTimelineTable kAttachmentTable = {applyAttachment, disposeAttachmentTimeline};

// ---- Events ---------------------------------------------------------------------------------

void disposeEventTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skEventTimeline*>(timeline);
    for (int i = 0; i < self->framesCount; ++i) {
        skEvent_dispose(self->events[i]);
    }
    skFree(self->events);
    skFree(self->frames);
    skFree(self);
}

// The first frame after lastTime, stepping back over frames keyed at the same time.
int firstFrameAfter(const float* frames, int count, float lastTime) {
    // If lastTime is before the first key, every frame counts as after it.
    if (lastTime < frames[0]) {
        return 0;
    }
    int frameIndex = binarySearch(frames, count, lastTime, 1);
    const float frameTime = frames[frameIndex];
    // Frames keyed at the same time form one group. Stepping back to the first of them means no
    // event that shares the found frame's time is skipped.
    while (frameIndex > 0 && frames[frameIndex - 1] == frameTime) {
        --frameIndex;
    }
    return frameIndex;
}

// Fires the events keyed in (lastTime, time]; after a loop, those to the end and then from the start.
void fireEvents(const skEventTimeline* self, float lastTime, float time, skEventList* firedEvents,
                bool looped) {
    const float* frames = self->frames;
    const int count = self->framesCount;
    // When the clock wraps, events from lastTime to the end of the loop fire first, then events
    // from the start up to time.
    if (lastTime > time) {
        if (looped) {
            return;
        }
        fireEvents(self, lastTime, kLoopEnd, firedEvents, true);
        lastTime = -1.0f;
    } else if (!(lastTime < frames[count - 1])) {
        return;
    }
    if (time < frames[0]) {
        return;
    }
    // Fires every frame with a time in (lastTime, time], stopping at the first one beyond time.
    for (int i = firstFrameAfter(frames, count, lastTime); i < count && time >= frames[i]; ++i) {
        // Frames whose event was never set hold null and are skipped.
        if (self->events[i]) {
            skEventList_add(firedEvents, self->events[i]);
        }
    }
}

void applyEvents(const skTimeline* timeline, skSkeleton*, float lastTime, float time,
                 skEventList* firedEvents, float) {
    const auto* self = reinterpret_cast<const skEventTimeline*>(timeline);
    // Without a list to collect them, events are neither searched for nor fired.
    if (firedEvents && self->framesCount > 0) {
        fireEvents(self, lastTime, time, firedEvents, false);
    }
}

const skTimelineTable kEventTable = {applyEvents, disposeEventTimeline};

// ---- Draw order -----------------------------------------------------------------------------

void disposeDrawOrderTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skDrawOrderTimeline*>(timeline);
    for (int i = 0; i < self->framesCount; ++i) {
        skFree(self->drawOrders[i]);
    }
    skFree(self->drawOrders);
    skFree(self->frames);
    skFree(self);
}

// A frame is used only when it orders exactly the skeleton's slots.
bool fitsSkeleton(const int* drawOrder, int slotsCount, const skSkeleton* skeleton) {
    // A frame is used only if it has exactly the skeleton's slot count and every entry is a valid
    // slot index. Otherwise the current draw order stays.
    if (slotsCount != skeleton->slotsCount) {
        return false;
    }
    for (int i = 0; i < slotsCount; ++i) {
        if (!validIndex(drawOrder[i], slotsCount)) {
            return false;
        }
    }
    return true;
}

void applyDrawOrder(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventList*,
                    float) {
    const auto* self = reinterpret_cast<const skDrawOrderTimeline*>(timeline);
    if (self->framesCount < 1 || time < self->frames[0]) {
        return;
    }
    const int* drawOrder = self->drawOrders[frameIndexAt(self->frames, self->framesCount, time)];
    // A null frame means the setup order, which is the order of the skeleton's slots array.
    if (!drawOrder) {
        for (int i = 0; i < skeleton->slotsCount; ++i) {
            skeleton->drawOrder[i] = skeleton->slots[i];
        }
        return;
    }
    if (!fitsSkeleton(drawOrder, self->slotsCount, skeleton)) {
        return;
    }
    // Each entry of the frame is a slot index, so drawOrder[i] names the slot drawn i-th.
    for (int i = 0; i < self->slotsCount; ++i) {
        skeleton->drawOrder[i] = skeleton->slots[drawOrder[i]];
    }
}

const skTimelineTable kDrawOrderTable = {applyDrawOrder, disposeDrawOrderTimeline};

// ---- Deform ---------------------------------------------------------------------------------

void disposeFFDTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skFFDTimeline*>(timeline);
    for (int i = 0; i < self->framesCount; ++i) {
        skFree(self->frameVertices[i]);
    }
    skFree(self->frameVertices);
    skFree(self->super.curves);
    skFree(self->frames);
    skFree(self);
}

void mixVertices(float* vertices, const float* target, int count, float alpha) {
    // A deform key with no vertices leaves both buffers unallocated.
    if (count <= 0) {
        return;
    }
    if (alpha < 1.0f) {
        for (int i = 0; i < count; ++i) {
            vertices[i] += (target[i] - vertices[i]) * alpha;
        }
    } else {
        std::memcpy(vertices, target, sizeof(float) * static_cast<std::size_t>(count));
    }
}

void applyFFD(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventList*,
              float alpha) {
    const auto* self = reinterpret_cast<const skFFDTimeline*>(timeline);
    const float* frames = self->frames;
    const int count = self->framesCount;
    if (count < 1 || !validIndex(self->slotIndex, skeleton->slotsCount)) {
        return;
    }
    skSlot* slot = skeleton->slots[self->slotIndex];
    // Applies only while the slot shows the attachment this timeline was keyed for. Any other
    // attachment keeps its own deform.
    if (slot->attachment != self->attachment) {
        return;
    }
    if (time < frames[0]) {
        // Before the first key, the deform count is cleared, so the attachment draws undeformed.
        slot->attachmentVerticesCount = 0;
        return;
    }
    const bool afterLast = isAfterLast(frames, count, 1, time);
    // After the last key, both ends of the mix are the last frame. Otherwise i is the next frame,
    // and the previous frame is i - 1.
    const int i = afterLast ? count - 1 : binarySearch(frames, count, time, 1);
    const float* next = self->frameVertices[i];
    const float* previous = afterLast ? next : self->frameVertices[i - 1];
    // A frame whose vertices were never set leaves the slot's deform as it is.
    if (!next || !previous) {
        return;
    }
    const int verticesCount = self->frameVerticesCount;
    // When the slot's deform buffer does not hold a pose of this size, there is nothing valid to
    // blend from, so alpha is forced to 1 and the keyed pose is written outright.
    if (slot->attachmentVerticesCount != verticesCount) {
        alpha = 1.0f;
    }
    // Grows the slot's buffer if needed. Its old contents are then lost, which the forced alpha
    // above already accounts for.
    skSlot_reserveAttachmentVertices(slot, verticesCount);
    slot->attachmentVerticesCount = verticesCount;
    float* vertices = slot->attachmentVertices;
    if (afterLast) {
        mixVertices(vertices, next, verticesCount, alpha);
        return;
    }
    // The same fraction as segmentPercent, with one float per frame. Segment i - 1 ends at frame
    // i.
    const float percent = clampUnit(1.0f - (time - frames[i]) / (frames[i - 1] - frames[i]));
    const float eased = skCurveTimeline_getCurvePercent(&self->super, i - 1, percent);
    for (int v = 0; v < verticesCount; ++v) {
        const float value = previous[v] + (next[v] - previous[v]) * eased;
        vertices[v] = alpha < 1.0f ? vertices[v] + (value - vertices[v]) * alpha : value;
    }
}

const skTimelineTable kFFDTable = {applyFFD, disposeFFDTimeline};

// ---- IK constraint --------------------------------------------------------------------------

void applyIkConstraint(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventList*,
                       float alpha) {
    const auto* self = reinterpret_cast<const skIkConstraintTimeline*>(timeline);
    const float* frames = self->frames;
    const int count = self->framesCount;
    if (count < SK_IK_FRAME_SIZE || !validIndex(self->ikConstraintIndex, skeleton->ikConstraintsCount) ||
        time < frames[0]) {
        return;
    }
    skIkConstraint* constraint = skeleton->ikConstraints[self->ikConstraintIndex];
    if (isAfterLast(frames, count, SK_IK_FRAME_SIZE, time)) {
        // The mix is blended by alpha, but the bend direction is a sign and is replaced outright.
        constraint->mix += (frames[count - 2] - constraint->mix) * alpha;
        constraint->bendDirection = skTruncateToInt(frames[count - 1]);
        return;
    }
    const int i = binarySearch(frames, count, time, SK_IK_FRAME_SIZE);
    const float previousMix = frames[i - 2];
    const float percent = segmentPercent(&self->super, frames, i, SK_IK_FRAME_SIZE, time);
    const float mix = previousMix + (frames[i + 1] - previousMix) * percent;
    constraint->mix += (mix - constraint->mix) * alpha;
    // The bend direction comes from the previous frame and holds for the whole segment. The layout
    // is (time, mix, bend), so i - 1 is the previous bend and i - 2 the previous mix.
    constraint->bendDirection = skTruncateToInt(frames[i - 1]);
}

const skTimelineTable kIkConstraintTable = {applyIkConstraint, disposeKeyed<skIkConstraintTimeline>};

} // namespace

// ---- Base -----------------------------------------------------------------------------------

void skTimeline_apply(const skTimeline* self, skSkeleton* skeleton, float lastTime, float time,
                      skEventList* firedEvents, float alpha) {
    // Dispatches through the kind's table, which was set when the timeline was created.
    self->table->apply(self, skeleton, lastTime, time, firedEvents, alpha);
}

void skTimeline_dispose(skTimeline* self) {
    if (self) {
        // Disposing null does nothing. Otherwise the kind's own dispose frees the kind-specific
        // arrays and the record itself.
        self->table->dispose(self);
    }
}

// ---- Curves ---------------------------------------------------------------------------------

void skCurveTimeline_setStepped(skCurveTimeline* self, int frameIndex) {
    // A frame index with no segment is ignored, which covers any timeline with fewer than two
    // frames.
    if (validIndex(frameIndex, self->segmentsCount)) {
        self->curves[frameIndex * SK_CURVE_SEGMENT_SIZE] = static_cast<float>(SK_CURVE_STEPPED);
    }
}

// Forward differences of the cubic at ten equal steps of its parameter.
void skCurveTimeline_setCurve(skCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2,
                              float cy2) {
    if (!validIndex(frameIndex, self->segmentsCount)) {
        return;
    }
    // The curve runs from (0, 0) to (1, 1) with control points (cx1, cy1) and (cx2, cy2). With a
    // step of h = 0.1, the factors are 3h = 0.3, 3h² = 0.03, h³ = 0.001, 6h² = 0.06 and 6h³ =
    // 0.006. These give the first, second and third forward differences.
    const float tmp1x = -2.0f * cx1 + cx2;
    const float tmp1y = -2.0f * cy1 + cy2;
    const float tmp2x = 3.0f * (cx1 - cx2) + 1.0f;
    const float tmp2y = 3.0f * (cy1 - cy2) + 1.0f;
    float dfx = 0.3f * cx1 + 0.03f * tmp1x + 0.001f * tmp2x;
    float dfy = 0.3f * cy1 + 0.03f * tmp1y + 0.001f * tmp2y;
    float ddfx = 0.06f * tmp1x + 0.006f * tmp2x;
    float ddfy = 0.06f * tmp1y + 0.006f * tmp2y;
    const float dddfx = 0.006f * tmp2x;
    const float dddfy = 0.006f * tmp2y;
    float x = dfx;
    float y = dfy;
    float* curve = self->curves + frameIndex * SK_CURVE_SEGMENT_SIZE;
    curve[0] = static_cast<float>(SK_CURVE_BEZIER);
    // Each step stores one (x, y) sample and then advances the differences. The end point (1, 1)
    // is not stored; the lookup assumes it.
    for (int i = 1; i < SK_CURVE_SEGMENT_SIZE; i += 2) {
        curve[i] = x;
        curve[i + 1] = y;
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
}

float skCurveTimeline_getCurvePercent(const skCurveTimeline* self, int frameIndex, float percent) {
    if (!validIndex(frameIndex, self->segmentsCount)) {
        return percent;
    }
    const float* curve = self->curves + frameIndex * SK_CURVE_SEGMENT_SIZE;
    // The curve type is stored as a float in the same array as the samples and is read back by
    // truncation.
    const int type = skTruncateToInt(curve[0]);
    if (type == SK_CURVE_STEPPED) {
        // A stepped segment returns 0, so the previous frame's value holds until the next key.
        return 0.0f;
    }
    if (type != SK_CURVE_BEZIER) {
        return percent;
    }
    float prevX = 0.0f;
    float prevY = 0.0f;
    for (int i = 1; i < SK_CURVE_SEGMENT_SIZE; i += 2) {
        const float x = curve[i];
        const float y = curve[i + 1];
        // Finds the first sample at or past percent and interpolates linearly from the sample
        // before it, starting from the origin. For example, samples (0.1, 0.05) and (0.2, 0.15)
        // with a percent of 0.15 give 0.05 + 0.1 × 0.5 = 0.1.
        if (x >= percent) {
            return prevY + (y - prevY) * (percent - prevX) / (x - prevX);
        }
        prevX = x;
        prevY = y;
    }
    // Beyond the last stored sample, the lookup interpolates toward the implied end point (1, 1).
    return prevY + (1.0f - prevY) * (percent - prevX) / (1.0f - prevX);
}

// ---- Creation and frames --------------------------------------------------------------------

skRotateTimeline* skRotateTimeline_create(int framesCount) {
    return createKeyed<skBoneTimeline>(framesCount, SK_ROTATE_FRAME_SIZE, SK_TIMELINE_ROTATE, &kRotateTable);
}

skTranslateTimeline* skTranslateTimeline_create(int framesCount) {
    return createKeyed<skBoneTimeline>(framesCount, SK_TRANSLATE_FRAME_SIZE, SK_TIMELINE_TRANSLATE,
                                       &kTranslateTable);
}

skScaleTimeline* skScaleTimeline_create(int framesCount) {
    // Scale reuses translate's frame size because both key (time, x, y).
    return createKeyed<skBoneTimeline>(framesCount, SK_TRANSLATE_FRAME_SIZE, SK_TIMELINE_SCALE, &kScaleTable);
}

void skRotateTimeline_setFrame(skRotateTimeline* self, int frameIndex, float time, float angle) {
    // framesCount counts floats, so dividing by the frame size gives the number of frames. An
    // out-of-range index is ignored.
    if (!validIndex(frameIndex, self->framesCount / SK_ROTATE_FRAME_SIZE)) {
        return;
    }
    float* frame = self->frames + frameIndex * SK_ROTATE_FRAME_SIZE;
    frame[0] = time;
    frame[1] = angle;
}

void skTranslateTimeline_setFrame(skTranslateTimeline* self, int frameIndex, float time, float x, float y) {
    if (!validIndex(frameIndex, self->framesCount / SK_TRANSLATE_FRAME_SIZE)) {
        return;
    }
    float* frame = self->frames + frameIndex * SK_TRANSLATE_FRAME_SIZE;
    frame[0] = time;
    frame[1] = x;
    frame[2] = y;
}

skColorTimeline* skColorTimeline_create(int framesCount) {
    return createKeyed<skColorTimeline>(framesCount, SK_COLOR_FRAME_SIZE, SK_TIMELINE_COLOR, &kColorTable);
}

void skColorTimeline_setFrame(skColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                              float a) {
    if (!validIndex(frameIndex, self->framesCount / SK_COLOR_FRAME_SIZE)) {
        return;
    }
    float* frame = self->frames + frameIndex * SK_COLOR_FRAME_SIZE;
    frame[0] = time;
    frame[1] = r;
    frame[2] = g;
    frame[3] = b;
    frame[4] = a;
}

skAttachmentTimeline* skAttachmentTimeline_create(int framesCount) {
    auto* self = skNew(skAttachmentTimeline);
    initTimeline(&self->super, SK_TIMELINE_ATTACHMENT, &kAttachmentTable);
    // Attachment, event, draw-order and deform timelines keep one time per frame, so their
    // framesCount is a count of frames.
    self->framesCount = nonNegative(framesCount);
    self->frames = skNewArray(float, self->framesCount);
    self->attachmentNames = skNewArray(char*, self->framesCount);
    return self;
}

void skAttachmentTimeline_setFrame(skAttachmentTimeline* self, int frameIndex, float time,
                                   const char* attachmentName) {
    if (!validIndex(frameIndex, self->framesCount)) {
        return;
    }
    self->frames[frameIndex] = time;
    // The name is copied, and any previous name at this frame is freed. A null name makes the key
    // hide the slot.
    skSetString(&self->attachmentNames[frameIndex], attachmentName);
}

skEventTimeline* skEventTimeline_create(int framesCount) {
    auto* self = skNew(skEventTimeline);
    initTimeline(&self->super, SK_TIMELINE_EVENT, &kEventTable);
    self->framesCount = nonNegative(framesCount);
    self->frames = skNewArray(float, self->framesCount);
    self->events = skNewArray(skEvent*, self->framesCount);
    return self;
}

void skEventTimeline_setFrame(skEventTimeline* self, int frameIndex, float time, skEvent* event) {
    if (!validIndex(frameIndex, self->framesCount)) {
        // The timeline takes ownership of event even when the index is rejected, so the event is
        // disposed here rather than left with the caller.
        skEvent_dispose(event);
        return;
    }
    self->frames[frameIndex] = time;
    // Replacing a frame disposes the event it held before.
    skEvent_dispose(self->events[frameIndex]);
    self->events[frameIndex] = event;
}

skDrawOrderTimeline* skDrawOrderTimeline_create(int framesCount, int slotsCount) {
    auto* self = skNew(skDrawOrderTimeline);
    initTimeline(&self->super, SK_TIMELINE_DRAWORDER, &kDrawOrderTable);
    self->framesCount = nonNegative(framesCount);
    self->frames = skNewArray(float, self->framesCount);
    self->drawOrders = skNewArray(int*, self->framesCount);
    self->slotsCount = nonNegative(slotsCount);
    return self;
}

void skDrawOrderTimeline_setFrame(skDrawOrderTimeline* self, int frameIndex, float time,
                                  const int* drawOrder) {
    if (!validIndex(frameIndex, self->framesCount)) {
        return;
    }
    self->frames[frameIndex] = time;
    skFree(self->drawOrders[frameIndex]);
    // The frame is cleared before copying, so a null drawOrder leaves it meaning the setup order.
    self->drawOrders[frameIndex] = nullptr;
    if (drawOrder) {
        // Copies slotsCount ints, so the caller's array must hold at least that many.
        self->drawOrders[frameIndex] = skNewArray(int, self->slotsCount);
        std::memcpy(self->drawOrders[frameIndex], drawOrder,
                    sizeof(int) * static_cast<std::size_t>(self->slotsCount));
    }
}

skFFDTimeline* skFFDTimeline_create(int framesCount, int frameVerticesCount) {
    auto* self = skNew(skFFDTimeline);
    framesCount = nonNegative(framesCount);
    initCurveTimeline(&self->super, SK_TIMELINE_FFD, &kFFDTable, framesCount);
    self->framesCount = framesCount;
    self->frames = skNewArray(float, framesCount);
    self->frameVertices = skNewArray(float*, framesCount);
    self->frameVerticesCount = nonNegative(frameVerticesCount);
    return self;
}

void skFFDTimeline_setFrame(skFFDTimeline* self, int frameIndex, float time, const float* vertices) {
    if (!validIndex(frameIndex, self->framesCount)) {
        return;
    }
    self->frames[frameIndex] = time;
    skFree(self->frameVertices[frameIndex]);
    self->frameVertices[frameIndex] = nullptr;
    if (vertices) {
        // Copies frameVerticesCount floats from the caller. A null vertices argument leaves the
        // frame unset, and applyFFD then skips it.
        self->frameVertices[frameIndex] = skNewArray(float, self->frameVerticesCount);
        std::memcpy(self->frameVertices[frameIndex], vertices,
                    sizeof(float) * static_cast<std::size_t>(self->frameVerticesCount));
    }
}

skIkConstraintTimeline* skIkConstraintTimeline_create(int framesCount) {
    return createKeyed<skIkConstraintTimeline>(framesCount, SK_IK_FRAME_SIZE, SK_TIMELINE_IKCONSTRAINT,
                                               &kIkConstraintTable);
}

void skIkConstraintTimeline_setFrame(skIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection) {
    if (!validIndex(frameIndex, self->framesCount / SK_IK_FRAME_SIZE)) {
        return;
    }
    float* frame = self->frames + frameIndex * SK_IK_FRAME_SIZE;
    frame[0] = time;
    frame[1] = mix;
    // The bend direction is stored as a float alongside the time and mix. The apply step reads it
    // back with skTruncateToInt.
    frame[2] = static_cast<float>(bendDirection);
}

} // namespace kovra
