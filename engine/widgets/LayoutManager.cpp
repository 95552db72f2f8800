// The linear and relative layout managers.
#include "engine/widgets/LayoutManager.h"

#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/Widget.h"

#include <new>
#include <optional>
#include <vector>

namespace kovra::ui {
namespace {

// Autoreleases only a successful nothrow allocation; a failed one passes null back to the caller.
template <class T> T* autoreleased(T* manager) {
    if (manager != nullptr) {
        manager->autorelease();
    }
    return manager;
}

// The widget's current parameter when it is of type T, else null.
template <class T> T* currentParameter(Node* element) {
    // Null for elements that are not widgets and for widgets whose parameter is of another kind.
    // Those are the children each manager skips.
    auto* widget = dynamic_cast<Widget*>(element);
    return widget != nullptr ? dynamic_cast<T*>(widget->getLayoutParameter()) : nullptr;
}

// ---- relative placement ----

struct RelativeChild {
    // The widget that is positioned.
    Widget* widget;
    // Its relative parameter, kept so the passes need no further casts.
    RelativeLayoutParameter* parameter;
};

// The first collected child whose relative name is the name; none for an empty name.
const RelativeChild* findRelative(const std::vector<RelativeChild>& children, const std::string& name) {
    // An empty name never matches, even a child whose relative name is also empty. With duplicate
    // names, the first child in collection order wins.
    if (name.empty()) {
        return nullptr;
    }
    for (const RelativeChild& child : children) {
        if (child.parameter->getRelativeName() == name) {
            return &child;
        }
    }
    return nullptr;
}

// Against the layout's edges (aligns 0 to 9).
Vec2 positionInParent(RelativeAlign align, const Size& layout, const Size& size, const Vec2& anchor) {
    // Each value places the anchor so that one edge or the centre lands where wanted, with y
    // growing from the bottom. For a child 40 wide with anchor 0.5: left gives 20, so its left
    // edge is at 0. In a layout 200 wide, right gives 180, so its right edge is at 200.
    const float left = anchor.x * size.width;
    const float centreX = layout.width * 0.5f - size.width * (0.5f - anchor.x);
    const float right = layout.width - (1.0f - anchor.x) * size.width;
    const float top = layout.height - (1.0f - anchor.y) * size.height;
    const float centreY = layout.height * 0.5f - size.height * (0.5f - anchor.y);
    const float bottom = anchor.y * size.height;
    switch (align) {
    // NONE is placed like top-left.
    case RelativeAlign::NONE:
    case RelativeAlign::PARENT_TOP_LEFT:
        return Vec2(left, top);
    case RelativeAlign::PARENT_TOP_CENTER_HORIZONTAL:
        return Vec2(centreX, top);
    case RelativeAlign::PARENT_TOP_RIGHT:
        return Vec2(right, top);
    case RelativeAlign::PARENT_LEFT_CENTER_VERTICAL:
        return Vec2(left, centreY);
    case RelativeAlign::CENTER_IN_PARENT:
        return Vec2(centreX, centreY);
    case RelativeAlign::PARENT_RIGHT_CENTER_VERTICAL:
        return Vec2(right, centreY);
    case RelativeAlign::PARENT_LEFT_BOTTOM:
        return Vec2(left, bottom);
    case RelativeAlign::PARENT_BOTTOM_CENTER_HORIZONTAL:
        return Vec2(centreX, bottom);
    case RelativeAlign::PARENT_RIGHT_BOTTOM:
        return Vec2(right, bottom);
    default:
        return Vec2::ZERO;
    }
}

// Next to the widget r (aligns 10 to 21).
Vec2 positionNextTo(RelativeAlign align, const Widget& r, const Size& size, const Vec2& anchor) {
    // Edges come from the reference's boundary getters, while centring uses its content size.
    // Above with t=100, height 20 and anchor.y 0.5 gives 110, so the child's bottom edge sits on
    // the reference's top.
    const float l = r.getLeftBoundary();
    const float b = r.getBottomBoundary();
    const float rt = r.getRightBoundary();
    const float t = r.getTopBoundary();
    const Size& rs = r.getContentSize();
    const float leftAligned = l + anchor.x * size.width;
    // With l=50, reference width 100, a child 40 wide and anchor.x 0.5: 50+50+20-20 = 100, the
    // reference's centre.
    const float centredX = l + rs.width * 0.5f + anchor.x * size.width - size.width * 0.5f;
    const float rightAligned = rt - (1.0f - anchor.x) * size.width;
    const float leftOf = l - (1.0f - anchor.x) * size.width;
    const float rightOf = rt + anchor.x * size.width;
    const float above = t + anchor.y * size.height;
    const float below = b - (1.0f - anchor.y) * size.height;
    const float topAligned = t - (1.0f - anchor.y) * size.height;
    const float centredY = b + rs.height * 0.5f + anchor.y * size.height - size.height * 0.5f;
    const float bottomAligned = b + anchor.y * size.height;
    switch (align) {
    case RelativeAlign::LOCATION_ABOVE_LEFTALIGN:
        return Vec2(leftAligned, above);
    case RelativeAlign::LOCATION_ABOVE_CENTER:
        return Vec2(centredX, above);
    case RelativeAlign::LOCATION_ABOVE_RIGHTALIGN:
        return Vec2(rightAligned, above);
    case RelativeAlign::LOCATION_LEFT_OF_TOPALIGN:
        return Vec2(leftOf, topAligned);
    case RelativeAlign::LOCATION_LEFT_OF_CENTER:
        return Vec2(leftOf, centredY);
    case RelativeAlign::LOCATION_LEFT_OF_BOTTOMALIGN:
        return Vec2(leftOf, bottomAligned);
    case RelativeAlign::LOCATION_RIGHT_OF_TOPALIGN:
        return Vec2(rightOf, topAligned);
    case RelativeAlign::LOCATION_RIGHT_OF_CENTER:
        return Vec2(rightOf, centredY);
    case RelativeAlign::LOCATION_RIGHT_OF_BOTTOMALIGN:
        return Vec2(rightOf, bottomAligned);
    case RelativeAlign::LOCATION_BELOW_LEFTALIGN:
        return Vec2(leftAligned, below);
    case RelativeAlign::LOCATION_BELOW_CENTER:
        return Vec2(centredX, below);
    case RelativeAlign::LOCATION_BELOW_RIGHTALIGN:
        return Vec2(rightAligned, below);
    default:
        return Vec2::ZERO;
    }
}

// The margin each align applies, as signs of (left, right) on X and (top, bottom) on Y.
Vec2 marginShift(RelativeAlign align, const Margin& m) {
    // Pushes the child away from the edge or side it is aligned to, and leaves centred axes
    // unshifted. PARENT_TOP_RIGHT with right 5 and top 8 gives (-5, -8), moving the child in from
    // that corner.
    switch (align) {
    case RelativeAlign::NONE:
    case RelativeAlign::PARENT_TOP_LEFT:
    case RelativeAlign::LOCATION_RIGHT_OF_TOPALIGN:
    case RelativeAlign::LOCATION_BELOW_LEFTALIGN:
        return Vec2(m.left, -m.top);
    case RelativeAlign::PARENT_TOP_CENTER_HORIZONTAL:
    case RelativeAlign::LOCATION_BELOW_CENTER:
        return Vec2(0.0f, -m.top);
    case RelativeAlign::PARENT_TOP_RIGHT:
    case RelativeAlign::LOCATION_LEFT_OF_TOPALIGN:
    case RelativeAlign::LOCATION_BELOW_RIGHTALIGN:
        return Vec2(-m.right, -m.top);
    case RelativeAlign::PARENT_LEFT_CENTER_VERTICAL:
    case RelativeAlign::LOCATION_RIGHT_OF_CENTER:
        return Vec2(m.left, 0.0f);
    case RelativeAlign::PARENT_RIGHT_CENTER_VERTICAL:
    case RelativeAlign::LOCATION_LEFT_OF_CENTER:
        return Vec2(-m.right, 0.0f);
    case RelativeAlign::PARENT_LEFT_BOTTOM:
    case RelativeAlign::LOCATION_RIGHT_OF_BOTTOMALIGN:
    case RelativeAlign::LOCATION_ABOVE_LEFTALIGN:
        return Vec2(m.left, m.bottom);
    case RelativeAlign::PARENT_BOTTOM_CENTER_HORIZONTAL:
    case RelativeAlign::LOCATION_ABOVE_CENTER:
        return Vec2(0.0f, m.bottom);
    case RelativeAlign::PARENT_RIGHT_BOTTOM:
    case RelativeAlign::LOCATION_LEFT_OF_BOTTOMALIGN:
    case RelativeAlign::LOCATION_ABOVE_RIGHTALIGN:
        return Vec2(-m.right, m.bottom);
    default:
        return Vec2::ZERO;
    }
}

// The child's position, or nothing while the child it is placed against is not yet placed.
std::optional<Vec2> relativePosition(const RelativeChild& child, const std::vector<RelativeChild>& children,
                                     const Size& layoutSize) {
    // Aligns 0 to 9 are placed against the layout, and aligns outside 0 to 21 at the origin. Only
    // aligns 10 to 21 need a reference.
    const RelativeAlign align = child.parameter->getAlign();
    const Size& size = child.widget->getContentSize();
    const Vec2& anchor = child.widget->getAnchorPoint();
    const auto value = static_cast<int32_t>(align);
    if (value >= 0 && value <= static_cast<int32_t>(RelativeAlign::PARENT_RIGHT_BOTTOM)) {
        return positionInParent(align, layoutSize, size, anchor);
    }
    if (value > static_cast<int32_t>(RelativeAlign::LOCATION_BELOW_RIGHTALIGN) || value < 0) {
        return Vec2::ZERO;
    }
    const RelativeChild* relative = findRelative(children, child.parameter->getRelativeToWidgetName());
    // A missing or unnamed reference puts the child at the origin. The caller still adds the
    // margin shift and marks the child placed.
    if (relative == nullptr) {
        return Vec2::ZERO;
    }
    if (!relative->parameter->isPlaced()) {
        // Defers the child to a later pass instead of using the reference's old position.
        return std::nullopt;
    }
    return positionNextTo(align, *relative->widget, size, anchor);
}

} // namespace

// ---- horizontal ----

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return autoreleased(new (std::nothrow) LinearHorizontalLayoutManager());
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float leftBoundary = 0.0f;
    for (Node* element : elements) {
        auto* parameter = currentParameter<LinearLayoutParameter>(element);
        if (parameter == nullptr) {
            continue;
        }
        auto* child = static_cast<Widget*>(element);
        const Size& size = child->getContentSize();
        const Vec2& anchor = child->getAnchorPoint();
        const Margin& margin = parameter->getMargin();
        // The left edge starts at the running boundary and the default is the top edge. In a
        // layout 100 high, a child 20 high with anchor 0.5 gets y 90; BOTTOM gives 10 and
        // CENTER_VERTICAL gives 50.
        float x = leftBoundary + anchor.x * size.width;
        float y = layoutSize.height - (1.0f - anchor.y) * size.height;
        if (parameter->getGravity() == LinearGravity::BOTTOM) {
            y = anchor.y * size.height;
        } else if (parameter->getGravity() == LinearGravity::CENTER_VERTICAL) {
            y = layoutSize.height / 2.0f - size.height * (0.5f - anchor.y);
        }
        x += margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        // Read back after placing, so the next child starts past this child's right margin. A
        // child 40 wide with margins left 5 and right 3, starting at 0, sets the boundary to 48.
        leftBoundary = child->getRightBoundary() + margin.right;
    }
}

// ---- vertical ----

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return autoreleased(new (std::nothrow) LinearVerticalLayoutManager());
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    // The running top edge starts at the layout's top.
    float topBoundary = layoutSize.height;
    for (Node* element : elements) {
        auto* parameter = currentParameter<LinearLayoutParameter>(element);
        if (parameter == nullptr) {
            continue;
        }
        const Size& size = element->getContentSize();
        const Vec2& anchor = element->getAnchorPoint();
        const Margin& margin = parameter->getMargin();
        const float y = topBoundary - (1.0f - anchor.y) * size.height;
        float x = anchor.x * size.width;
        if (parameter->getGravity() == LinearGravity::RIGHT) {
            x = layoutSize.width - (1.0f - anchor.x) * size.width;
        } else if (parameter->getGravity() == LinearGravity::CENTER_HORIZONTAL) {
            x = layoutSize.width / 2.0f - size.width * (0.5f - anchor.x);
        }
        element->setPosition(x + margin.left, y - margin.top);
        // This child's bottom edge, taken from its placed position, minus its bottom margin. In a
        // layout 200 high, a child 30 high with anchor 0, top margin 4 and bottom margin 6 is set
        // at 166, and the next top is 160.
        topBoundary = element->getPosition().y - anchor.y * size.height - margin.bottom;
    }
}

// ---- relative ----

RelativeLayoutManager* RelativeLayoutManager::create() {
    return autoreleased(new (std::nothrow) RelativeLayoutManager());
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements(); // holds the widgets for the pass
    std::vector<RelativeChild> children;
    for (Node* element : elements) {
        if (auto* parameter = currentParameter<RelativeLayoutParameter>(element)) {
            // Flags left from an earlier layout pass are cleared, so every child is placed afresh.
            parameter->setPlaced(false);
            children.push_back({static_cast<Widget*>(element), parameter});
        }
    }
    // Each pass places every child whose reference is already placed. A chain of n children listed
    // in the worst order needs all n passes. Children caught in a cycle are never moved.
    for (std::size_t pass = 0; pass < children.size(); ++pass) {
        for (const RelativeChild& child : children) {
            if (child.parameter->isPlaced()) {
                continue;
            }
            const std::optional<Vec2> position = relativePosition(child, children, layoutSize);
            if (!position) {
                continue;
            }
            const Vec2 shift = marginShift(child.parameter->getAlign(), child.parameter->getMargin());
            child.widget->setPosition(*position + shift);
            child.parameter->setPlaced(true);
        }
    }
}

} // namespace kovra::ui
