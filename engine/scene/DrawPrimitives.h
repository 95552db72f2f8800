// DrawPrimitives: points, lines and polylines drawn at once with direct GL calls, for use inside
// other draw callbacks.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"

#include <cstdint>

// Each draw uses the program "ShaderPosition_uColor" (taken from the program cache on first use and
// held until free), the current matrices of the shared stacks and the draw colour, and counts one
// draw call in the current renderer's statistics. Positions are read from the caller's memory.
// Main thread only, inside a GL context.
namespace kovra::DrawPrimitives {

// The colour of the next draws; white at start.
extern Color4F s_color;

// Lets go of the shared program; the next draw takes it again.
void free();

// Each channel / 255.
void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// In points: the pixel size is this times the content scale factor.
void setPointSize(float pointSize);

void drawPoint(const Vec2& point);
void drawLine(const Vec2& origin, const Vec2& destination);
// A line loop when closed, else a line strip; nothing for no points.
void drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closedPolygon);

} // namespace kovra::DrawPrimitives
