// Where a widget's native view goes.
#include "engine/widgets/NativeViewFrame.h"

#include "engine/math/AffineTransform.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace kovra::ui {

Rect nativeViewFrame(const Node* node) {
    // The content rectangle, from the origin to the content size, is mapped through the
    // node-to-world transform, and the box that contains the mapped rectangle is taken.
    const Rect world = RectApplyAffineTransform(Rect(Vec2::ZERO, node->getContentSize()),
                                                node->getNodeToWorldAffineTransform());
    const float windowHeight = Director::getInstance()->getWinSize().height;
    // The y axis is flipped to a top-left origin. For example, a box from y 100 to 150 in a
    // 600-high window gets y = 600 - 150 = 450.
    return Rect(world.origin.x, windowHeight - world.getMaxY(), world.size.width, world.size.height);
}

Rect nativeViewFrameInPoints(const Node* node) {
    const Rect frame = nativeViewFrame(node);
    const GLView* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr) {
        return frame;
    }
    // A content scale of zero or less counts as 1. For example, with scale X 2, viewport x 10 and
    // content scale 2, a design x of 100 becomes (200 + 10) / 2 = 105.
    const float contentScale = view->getContentScaleFactor() > 0.0f ? view->getContentScaleFactor() : 1.0f;
    const Vec2& viewport = view->getViewPortRect().origin;
    return Rect((frame.origin.x * view->getScaleX() + viewport.x) / contentScale,
                (frame.origin.y * view->getScaleY() + viewport.y) / contentScale,
                frame.size.width * view->getScaleX() / contentScale,
                frame.size.height * view->getScaleY() / contentScale);
}

} // namespace kovra::ui
