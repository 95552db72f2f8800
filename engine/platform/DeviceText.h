// System-font text as Device::getTextureDataForText draws it: the alignment byte of a request and
// the size that a text needs with a font.
#pragma once

#include "engine/math/Size.h"

#include <cstdint>
#include <string>

namespace kovra {

class SystemFont;

// The high four bits give the vertical alignment (1 top, 2 bottom, 3 centre), the low four bits the
// horizontal alignment (1 left, 2 right, 3 centre).
enum class DeviceTextAlign : uint8_t {
    CENTER = 0x33,
    TOP = 0x13,
    TOP_RIGHT = 0x12,
    RIGHT = 0x32,
    BOTTOM_RIGHT = 0x22,
    BOTTOM = 0x23,
    BOTTOM_LEFT = 0x21,
    LEFT = 0x31,
    TOP_LEFT = 0x11,
};

// The size in whole pixels that the UTF-8 text needs with the font: lines end at '\n' (a final one
// adds no line) and wrap between words at the constraint's width, inside a word only when the word
// alone is wider; a constraint of 0 or less in either direction is no limit, and the height never
// limits. Spaces where a line wraps take no room. Text that is not valid UTF-8 needs none.
Size _calculateStringSize(const std::string& text, const SystemFont& font, const Size& constrainSize);

} // namespace kovra
