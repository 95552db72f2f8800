// Conversions between the colour records.
#include "engine/math/Color.h"

#include "engine/math/Saturate.h"

namespace kovra {
namespace {

// Truncates toward zero and keeps the low 8 bits, defined for every float (a negative or NaN float
// converted straight to an unsigned byte would be undefined).
uint8_t channelToByte(float channel) {
    return static_cast<uint8_t>(truncateSaturating<int32_t>(channel * 255.0f) & 0xFF);
}

float byteToChannel(uint8_t value) {
    return value / 255.0f;
}

} // namespace

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color4B::Color4B(const Color4F& color)
    : r(channelToByte(color.r)), g(channelToByte(color.g)), b(channelToByte(color.b)),
      a(channelToByte(color.a)) {}

Color4F::Color4F(const Color3B& color)
    : r(byteToChannel(color.r)), g(byteToChannel(color.g)), b(byteToChannel(color.b)), a(1.0f) {}

Color4F::Color4F(const Color4B& color)
    : r(byteToChannel(color.r)), g(byteToChannel(color.g)), b(byteToChannel(color.b)),
      a(byteToChannel(color.a)) {}

} // namespace kovra
