// The request for text drawn with the system's fonts, and the text alignments that labels share.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Size.h"

#include <string>

namespace kovra {

enum class TextHAlignment : int {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

enum class TextVAlignment : int {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

// A request for text drawn by the system's font service: the face by name, its pixel size, the box
// the text is aligned in (0 for "as large as the text"), colours and stroke. The shadow is drawn by
// the label, not the font service.
struct FontDefinition {
    std::string _fontName;
    int _fontSize = 0;
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    Size _dimensions;
    Color3B _fontFillColor = Color3B::WHITE;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
    bool _strokeEnabled = false;
    Color3B _strokeColor = Color3B::BLACK;
    float _strokeSize = 0.0f;
};

} // namespace kovra
