// Vertex, quad and triangle records laid out exactly as the GPU reads them.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <cstddef>
#include <type_traits>

namespace kovra {

// A texture coordinate.
struct Tex2F {
    constexpr Tex2F() = default;
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}

    friend constexpr bool operator==(const Tex2F&, const Tex2F&) = default;

    float u = 0.0f;
    float v = 0.0f;
};

// Vertex of sprites, labels, atlases and particles.
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Four vertices of a quad, zeroed by default.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

// Vertices of immediate shape drawing.
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

struct V2F_C4F_T2F {
    Vec2 vertices;
    Color4F colors;
    Tex2F texCoords;
};

struct V2F_C4B_T2F_Triangle {
    V2F_C4B_T2F a;
    V2F_C4B_T2F b;
    V2F_C4B_T2F c;
};

// Vertex buffers are filled by copying these records, so each must have exactly this layout.
static_assert(sizeof(Tex2F) == 8);
static_assert(sizeof(V3F_C4B_T2F) == 24);
static_assert(offsetof(V3F_C4B_T2F, colors) == 12);
static_assert(offsetof(V3F_C4B_T2F, texCoords) == 16);
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96);
static_assert(sizeof(V2F_C4B_T2F) == 20);
static_assert(offsetof(V2F_C4B_T2F, colors) == 8);
static_assert(offsetof(V2F_C4B_T2F, texCoords) == 12);
static_assert(sizeof(V2F_C4F_T2F) == 32);
static_assert(offsetof(V2F_C4F_T2F, colors) == 8);
static_assert(offsetof(V2F_C4F_T2F, texCoords) == 24);
static_assert(sizeof(V2F_C4B_T2F_Triangle) == 60);
static_assert(std::is_trivially_copyable_v<V3F_C4B_T2F_Quad>);
static_assert(std::is_trivially_copyable_v<V2F_C4B_T2F_Triangle>);
static_assert(std::is_trivially_copyable_v<V2F_C4F_T2F>);

} // namespace kovra
