// Where a widget's native view goes: the widget's content rectangle as an axis-aligned box in the
// window, origin top left, as the platform's views are placed.
#pragma once

#include "engine/math/Rect.h"

namespace kovra {
class Node;
}

namespace kovra::ui {

// In design units (the frame of the video and web views).
Rect nativeViewFrame(const Node* node);

// In the GL view's points (the frame of the edit box's text field): the design frame through the
// view's scale and viewport, divided by its content scale. The design frame without a GL view.
Rect nativeViewFrameInPoints(const Node* node);

} // namespace kovra::ui
