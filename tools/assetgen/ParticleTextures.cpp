// Particle pictures computed point by point: each shape is a function of the position in a square
// from -1 to 1 (y down), averaged over a grid of samples per pixel for smooth edges.
#include "tools/assetgen/ParticleTextures.h"

#include <algorithm>
#include <cmath>

namespace kovra::assetgen {
namespace {

constexpr int kSamplesPerSide = 4;

struct Sample {
    float shade = 1.0f; // grey level of the colour
    float alpha = 0.0f;
};

using Shape = Sample (*)(float u, float v);

float clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

float smoothstep(float edge0, float edge1, float x) {
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float gaussian(float distance, float width) {
    const float t = distance / width;
    return std::exp(-t * t);
}

// Bright centre, long falloff; zero at the rim so that no quad edge shows.
Sample softGlow(float u, float v) {
    const float r = std::hypot(u, v);
    const float body = std::pow(clamp01(1.0f - r * r), 2.0f);
    return {1.0f, clamp01(0.8f * body + 0.35f * gaussian(r, 0.22f))};
}

// A streak whose half width grows from the tail (-x) to the head (+x), solid inside and glowing
// just outside, dimmer toward the tail.
Sample sparkStreak(float u, float v) {
    constexpr float kTail = -0.9f;
    constexpr float kHead = 0.62f;
    const float along = std::clamp(u, kTail, kHead);
    const float t = (along - kTail) / (kHead - kTail);
    const float halfWidth = 0.02f + 0.13f * std::sqrt(t);
    const float outside = std::hypot(u - along, v) - halfWidth;
    const float core = outside <= 0.0f ? 1.0f : 0.55f * gaussian(outside, 0.07f);
    return {1.0f, core * (0.3f + 0.7f * t) * smoothstep(0.96f, 0.8f, std::hypot(u, v))};
}

// A round head with a tail tangent to it, shaded like a tube along its axis so that it looks the
// same whichever way it flies: light greys keep the tint saturated, the rims are a little darker
// and a white highlight sits at the front.
Sample paintDroplet(float u, float v) {
    constexpr float kHeadX = 0.3f;
    constexpr float kRadius = 0.52f;
    constexpr float kTailX = -0.9f;
    const float axis = kHeadX - kTailX;
    const float tangentX = (axis * axis - kRadius * kRadius) / axis; // from the tail, along the axis
    const float slope = kRadius / std::sqrt(axis * axis - kRadius * kRadius);
    const float x = u - kTailX;
    const bool inHead = std::hypot(u - kHeadX, v) <= kRadius;
    const bool inTail = x >= 0.0f && x <= tangentX && std::abs(v) <= x * slope;
    if (!inHead && !inTail) {
        return {};
    }
    const float rim = std::abs(v) / kRadius;
    const float highlight = smoothstep(0.16f, 0.09f, std::hypot((u - kHeadX - 0.14f) * 0.7f, v * 1.4f));
    return {std::min(1.0f, 0.95f - 0.22f * rim * rim + highlight), 1.0f};
}

// Thin rays fading along their length.
float ray(float along, float across, float length, float width) {
    return std::pow(clamp01(1.0f - std::abs(along) / length), 2.0f) * std::exp(-std::abs(across) / width);
}

// A hot core in a halo, with a cross of long rays and a shorter diagonal pair of rays.
Sample laserGlint(float u, float v) {
    const float r = std::hypot(u, v);
    constexpr float kDiagonal = 0.70710678f;
    const float d1 = (u + v) * kDiagonal;
    const float d2 = (u - v) * kDiagonal;
    const float cross = std::max(ray(u, v, 0.95f, 0.035f), ray(v, u, 0.95f, 0.035f));
    const float diagonal = 0.6f * std::max(ray(d1, d2, 0.55f, 0.03f), ray(d2, d1, 0.55f, 0.03f));
    const float halo = 0.55f * gaussian(r, 0.32f) + gaussian(r, 0.1f);
    return {1.0f, clamp01(halo + cross + diagonal)};
}

struct Lobe {
    float x;
    float y;
    float radius;
};

// Overlapping round lobes with soft edges, lighter at the top left.
Sample smokePuff(float u, float v) {
    constexpr Lobe kLobes[] = {
        {0.0f, 0.05f, 0.52f},   {-0.4f, 0.16f, 0.4f},  {0.4f, 0.14f, 0.42f},
        {-0.16f, -0.34f, 0.4f}, {0.24f, -0.3f, 0.36f},
    };
    float depth = -1.0f; // how far inside the deepest lobe
    for (const Lobe& lobe : kLobes) {
        depth = std::max(depth, lobe.radius - std::hypot(u - lobe.x, v - lobe.y));
    }
    const float alpha = smoothstep(0.0f, 0.22f, depth);
    const float light = clamp01(0.5f - 0.35f * (u + v));
    return {0.74f + 0.26f * light, alpha};
}

struct TextureDesign {
    ParticleTexture texture;
    std::string_view file;
    Shape shape;
};

constexpr TextureDesign kTextureDesigns[] = {
    {ParticleTexture::Soft, "particleSoft.png", softGlow},
    {ParticleTexture::Spark, "particleSpark.png", sparkStreak},
    {ParticleTexture::Paint, "particlePaint.png", paintDroplet},
    {ParticleTexture::Laser, "particleLaser.png", laserGlint},
    {ParticleTexture::Puff, "particlePuff.png", smokePuff},
};

const TextureDesign& designOf(ParticleTexture texture) {
    for (const TextureDesign& design : kTextureDesigns) {
        if (design.texture == texture) {
            return design;
        }
    }
    return kTextureDesigns[0];
}

// The average of the samples of one pixel, with the grey weighted by coverage.
Sample pixelSample(Shape shape, int x, int y) {
    constexpr float kToUnit = 2.0f / static_cast<float>(kParticleTextureSide);
    float shadeSum = 0.0f;
    float alphaSum = 0.0f;
    for (int sy = 0; sy < kSamplesPerSide; ++sy) {
        for (int sx = 0; sx < kSamplesPerSide; ++sx) {
            const float u =
                (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamplesPerSide) * kToUnit;
            const float v =
                (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamplesPerSide) * kToUnit;
            const Sample sample = shape(u - 1.0f, v - 1.0f);
            shadeSum += sample.shade * sample.alpha;
            alphaSum += sample.alpha;
        }
    }
    if (alphaSum <= 0.0f) {
        return {};
    }
    return {shadeSum / alphaSum, alphaSum / (kSamplesPerSide * kSamplesPerSide)};
}

} // namespace

std::string_view particleTextureFile(ParticleTexture texture) {
    return designOf(texture).file;
}

Bitmap drawParticleTexture(ParticleTexture texture) {
    const Shape shape = designOf(texture).shape;
    Bitmap bitmap(kParticleTextureSide, kParticleTextureSide);
    for (int y = 0; y < kParticleTextureSide; ++y) {
        for (int x = 0; x < kParticleTextureSide; ++x) {
            const Sample sample = pixelSample(shape, x, y);
            float* pixel = bitmap.pixel(x, y);
            const float grey = sample.shade * sample.alpha;
            pixel[0] = grey;
            pixel[1] = grey;
            pixel[2] = grey;
            pixel[3] = sample.alpha;
        }
    }
    return bitmap;
}

} // namespace kovra::assetgen
