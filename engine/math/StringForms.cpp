// Parsers of the "{x,y}" and "{{x,y},{w,h}}" text forms.
#include "engine/math/StringForms.h"

#include "engine/math/NumberText.h"

#include <string>

namespace kovra {
namespace {

// The two numbers of a "{a,b}" form, as text.
struct PairText {
    std::string_view first;
    std::string_view second;
};

// Reads the text strictly between the first "{" and the first "}"; it must split at "," into exactly
// two non-empty pieces.
bool readPair(std::string_view text, PairText* pair) {
    if (text.empty()) {
        return false;
    }
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return false;
    }
    const std::string_view content = text.substr(open + 1, close - open - 1);
    if (content.empty() || content.find('{') != std::string_view::npos) {
        return false;
    }
    const size_t comma = content.find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    const std::string_view first = content.substr(0, comma);
    const std::string_view second = content.substr(comma + 1);
    if (first.empty() || second.empty() || second.find(',') != std::string_view::npos) {
        return false;
    }
    *pair = PairText{first, second};
    return true;
}

// The number reader needs a terminated text.
float readNumber(std::string_view text) {
    return static_cast<float>(utils::atof(std::string(text).c_str()));
}

bool readPairNumbers(std::string_view text, float* first, float* second) {
    PairText pair;
    if (!readPair(text, &pair)) {
        return false;
    }
    *first = readNumber(pair.first);
    *second = readNumber(pair.second);
    return true;
}

// Position of the third "}", or npos.
size_t findThirdClose(std::string_view text) {
    size_t close = text.find('}');
    for (int i = 0; i < 2 && close != std::string_view::npos; ++i) {
        close = text.find('}', close + 1);
    }
    return close;
}

} // namespace

Vec2 PointFromString(std::string_view text) {
    Vec2 point;
    if (!readPairNumbers(text, &point.x, &point.y)) {
        return Vec2::ZERO;
    }
    return point;
}

Size SizeFromString(std::string_view text) {
    Size size;
    if (!readPairNumbers(text, &size.width, &size.height)) {
        return Size::ZERO;
    }
    return size;
}

Rect RectFromString(std::string_view text) {
    if (text.empty()) {
        return Rect::ZERO;
    }
    const size_t open = text.find('{');
    const size_t close = findThirdClose(text);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        return Rect::ZERO;
    }
    // A "}" before the "{" makes the length wrap; substr then takes the rest of the text.
    const std::string_view content = text.substr(open + 1, close - open - 1);
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string_view::npos) {
        return Rect::ZERO;
    }
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string_view::npos) {
        return Rect::ZERO;
    }
    Rect rect;
    if (!readPairNumbers(content.substr(0, comma), &rect.origin.x, &rect.origin.y) ||
        !readPairNumbers(content.substr(comma + 1), &rect.size.width, &rect.size.height)) {
        return Rect::ZERO;
    }
    return rect;
}

} // namespace kovra
