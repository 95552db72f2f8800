// Points, sizes and rectangles read from the brace-and-comma text of property lists.
#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

#include <string_view>

namespace kovra {

// "{x,y}"; Vec2::ZERO on any failure. Text before the first "{" and after the first "}" is ignored;
// blanks before a number are skipped.
Vec2 PointFromString(std::string_view text);
// "{w,h}"; Size::ZERO on any failure.
Size SizeFromString(std::string_view text);
// "{{x,y},{w,h}}"; Rect::ZERO on any failure.
Rect RectFromString(std::string_view text);

} // namespace kovra
