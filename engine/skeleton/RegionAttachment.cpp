// skRegionAttachment: corner offsets, texture coordinates and world vertices of a textured quad.
#include "engine/skeleton/RegionAttachment.h"

#include "engine/skeleton/Bone.h"

#include <cmath>

namespace kovra {

namespace {

void disposeRegion(skAttachment* attachment) {
    auto* self = reinterpret_cast<skRegionAttachment*>(attachment);
    skAttachment_deinit(attachment);
    skFree(self->path);
    skFree(self);
}

const skAttachmentTable kRegionTable = {disposeRegion};

struct Span {
    float low;
    float high;
};

// One axis of the quad before rotation: the attachment's size, less the stripped pixels of the
// packed image. A region without a recorded original size counts its packed size instead, and one
// without either spans the whole attachment, so no corner divides by zero.
Span regionSpan(float size, float scale, int offset, int packed, int original) {
    Span span;
    span.low = -size / 2.0f * scale;
    const int reference = original > 0 ? original : packed;
    if (reference <= 0) {
        span.high = span.low + size * scale;
        return span;
    }
    const float regionScale = size / static_cast<float>(reference) * scale;
    span.low += static_cast<float>(offset) * regionScale;
    span.high = span.low + static_cast<float>(packed) * regionScale;
    return span;
}

} // namespace

skRegionAttachment* skRegionAttachment_create(const char* name) {
    auto* self = skNew(skRegionAttachment);
    skAttachment_init(&self->super, name, SK_ATTACHMENT_REGION, &kRegionTable);
    self->scaleX = 1.0f;
    self->scaleY = 1.0f;
    self->r = 1.0f;
    self->g = 1.0f;
    self->b = 1.0f;
    self->a = 1.0f;
    return self;
}

void skRegionAttachment_setUVs(skRegionAttachment* self, float u, float v, float u2, float v2, int rotate) {
    const float plain[8] = {u, v2, u, v, u2, v, u2, v2};
    const float turned[8] = {u2, v2, u, v2, u, v, u2, v};
    const float* corners = rotate ? turned : plain;
    for (int i = 0; i < 8; ++i) {
        self->uvs[i] = corners[i];
    }
}

void skRegionAttachment_updateOffset(skRegionAttachment* self) {
    const Span spanX = regionSpan(self->width, self->scaleX, self->regionOffsetX, self->regionWidth,
                                  self->regionOriginalWidth);
    const Span spanY = regionSpan(self->height, self->scaleY, self->regionOffsetY, self->regionHeight,
                                  self->regionOriginalHeight);
    const float radians = self->rotation * SK_DEG_RAD;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float corners[8] = {spanX.low,  spanY.low,  spanX.low,  spanY.high,
                              spanX.high, spanY.high, spanX.high, spanY.low};
    for (int i = 0; i < 8; i += 2) {
        const float px = corners[i];
        const float py = corners[i + 1];
        self->offset[i] = px * c - py * s + self->x;
        self->offset[i + 1] = px * s + py * c + self->y;
    }
}

void skRegionAttachment_computeWorldVertices(const skRegionAttachment* self, const skBone* bone,
                                             float* vertices) {
    skBone_computeWorldVertices(bone, self->offset, 8, vertices);
}

} // namespace kovra
