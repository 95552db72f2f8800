// Colour records in bytes and floats, their named constants, and GL blend functions.
#pragma once

#include <cstdint>

namespace kovra {

// Declared ahead because Color3B and Color4B each declare an explicit constructor from a type that
// is defined further down.
struct Color4B;
struct Color4F;

// An opaque colour in bytes.
struct Color3B {
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    // Drops the alpha.
    explicit Color3B(const Color4B& color);

    friend constexpr bool operator==(const Color3B&, const Color3B&) = default;

    // Declared here but defined after the struct, since a constexpr member of the struct's own
    // type cannot be initialised while the struct is still incomplete.
    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B BLUE;
    static const Color3B GREEN;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;

    // Zero by default, so a default Color3B is black.
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// A colour with alpha in bytes, as vertices carry it.
struct Color4B {
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    // Alpha defaults to 255, fully opaque; explicit, so a Color3B is never turned into a Color4B
    // without being asked.
    constexpr explicit Color4B(const Color3B& color, uint8_t alpha = 255)
        : r(color.r), g(color.g), b(color.b), a(alpha) {}
    // Each channel × 255, truncated toward zero, keeping the low 8 bits (so 1.01 gives 1); NaN gives 0.
    explicit Color4B(const Color4F& color);

    friend constexpr bool operator==(const Color4B&, const Color4B&) = default;

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B BLUE;
    static const Color4B GREEN;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;

    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    // Zero by default, so a default Color4B is transparent black, unlike BLACK, whose alpha is
    // 255.
    uint8_t a = 0;
};

// A colour with alpha in floats from 0 to 1.
struct Color4F {
    constexpr Color4F() = default;
    constexpr Color4F(float red, float green, float blue, float alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    // Each byte / 255; alpha 1.
    explicit Color4F(const Color3B& color);
    // Each byte / 255.
    explicit Color4F(const Color4B& color);

    friend constexpr bool operator==(const Color4F&, const Color4F&) = default;

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F BLUE;
    static const Color4F GREEN;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;

    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // Likewise zero, so a default Color4F is transparent, while every named Color4F constant has
    // alpha 1.
    float a = 0.0f;
};

inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::MAGENTA{255, 0, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
// Converting Color4F::ORANGE to bytes gives this green: 0.5 × 255 = 127.5, truncated to 127.
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

// Built from the Color3B constants with the default alpha, so each of these is opaque, alpha 255.
inline constexpr Color4B Color4B::WHITE{Color3B::WHITE};
inline constexpr Color4B Color4B::YELLOW{Color3B::YELLOW};
inline constexpr Color4B Color4B::BLUE{Color3B::BLUE};
inline constexpr Color4B Color4B::GREEN{Color3B::GREEN};
inline constexpr Color4B Color4B::RED{Color3B::RED};
inline constexpr Color4B Color4B::MAGENTA{Color3B::MAGENTA};
inline constexpr Color4B Color4B::BLACK{Color3B::BLACK};
inline constexpr Color4B Color4B::ORANGE{Color3B::ORANGE};
inline constexpr Color4B Color4B::GRAY{Color3B::GRAY};

// Color4B(WHITE) gives 1 × 255 = 255 in every channel, matching Color4B::WHITE.
inline constexpr Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GRAY{0.65f, 0.65f, 0.65f, 1.0f};

// Source and destination blend factors as GL enumeration values (numbers here: no GL headers below
// the renderer).
struct BlendFunc {
    friend constexpr bool operator==(const BlendFunc&, const BlendFunc&) = default;
    // Orders by source, then destination, so that blend functions can key sorted batches.
    constexpr bool operator<(const BlendFunc& other) const {
        // For example ALPHA_PREMULTIPLIED {1, 0x303} sorts before ADDITIVE {0x302, 1} on the
        // source alone; the destination decides only between equal sources.
        return src < other.src || (src == other.src && dst < other.dst);
    }

    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;

    // A default BlendFunc is {ZERO, ZERO}, which is none of the named constants.
    uint32_t src = 0;
    uint32_t dst = 0;
};

namespace blend {
// These match the OpenGL constants of the same names, so they can be passed straight to
// glBlendFunc.
inline constexpr uint32_t ZERO = 0;
inline constexpr uint32_t ONE = 1;
inline constexpr uint32_t SRC_ALPHA = 0x302;
inline constexpr uint32_t ONE_MINUS_SRC_ALPHA = 0x303;
} // namespace blend

// Source times one plus destination times zero: the source replaces what is there, as with
// blending switched off.
inline constexpr BlendFunc BlendFunc::DISABLE{blend::ONE, blend::ZERO};
// For colours already multiplied by their alpha, so the source is taken whole and the destination
// keeps only its uncovered share.
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{blend::ONE, blend::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{blend::SRC_ALPHA, blend::ONE_MINUS_SRC_ALPHA};
// The source, weighted by its alpha, is added to the destination, which is kept whole, so overlaps
// only brighten.
inline constexpr BlendFunc BlendFunc::ADDITIVE{blend::SRC_ALPHA, blend::ONE};

} // namespace kovra
