// Layout: directional focus navigation among the children.
#include "engine/core/Log.h"
#include "engine/math/Saturate.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/LayoutParameter.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <vector>

namespace kovra::ui {
namespace {

// How deep the layouts may hand the question of the next focused widget to each other before the
// focus simply stays: trees where every layout keeps handing it on would otherwise never answer.
constexpr int kMostFocusHandOvers = 64;
// Depth of findNextFocusedWidget calls now on the stack. The guard in that method raises it on
// entry and lowers it on exit, so the check against kMostFocusHandOvers sees how deeply the
// hand-overs are nested.
int s_focusHandOvers = 0;

// The constructor increments the counter and the destructor decrements it, so every return path of
// findNextFocusedWidget restores the count, including early returns after nested calls. Copying is
// deleted so that one entry can never be undone twice.
struct HandOverGuard {
    HandOverGuard() { ++s_focusHandOvers; }
    ~HandOverGuard() { --s_focusHandOvers; }
    HandOverGuard(const HandOverGuard&) = delete;
    HandOverGuard& operator=(const HandOverGuard&) = delete;
};

// Looks the child up by pointer in the layout's children vector. The const_cast only lets getIndex
// be called with the const pointer the callers hold.
ssize_t indexOfChild(const Layout& layout, const Node* child) {
    return layout.getChildren().getIndex(const_cast<Node*>(child));
}

Layout* asLayout(Node* node) {
    return dynamic_cast<Layout*>(node);
}

// True only for a node that is a Widget and reports focus enabled. Plain nodes count as not
// focusable, and so do layouts whose own focus flag is off.
bool isFocusEnabledWidget(Node* node) {
    auto* widget = dynamic_cast<Widget*>(node);
    return widget != nullptr && widget->isFocusEnabled();
}

bool isHorizontal(Widget::FocusDirection direction) {
    return direction == Widget::FocusDirection::LEFT || direction == Widget::FocusDirection::RIGHT;
}

// Treats the directions as the integer range 0 through DOWN. Any other value cast into the enum is
// rejected, which is what the focus code falls back on for unknown directions.
bool isKnownDirection(Widget::FocusDirection direction) {
    const auto value = static_cast<int32_t>(direction);
    return value >= 0 && value <= static_cast<int32_t>(Widget::FocusDirection::DOWN);
}

} // namespace

// ---- helpers ----

Widget* Layout::getChildWidgetByIndex(ssize_t index) const {
    // Searches forward from index, clamped to 0, for the first child that is a Widget, then wraps
    // round from 0 up to index. With [node, A, node, B], index 2 gives B and index 4 gives A. The
    // result is null only when no child is a Widget.
    const Vector<Node*>& children = getChildren();
    for (ssize_t i = std::max<ssize_t>(index, 0); i < children.size(); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(children.at(i))) {
            return widget;
        }
    }
    for (ssize_t i = 0; i < std::min(index, children.size()); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(children.at(i))) {
            return widget;
        }
    }
    return nullptr;
}

// Nested layouts count only through their own focus flag; their children are not looked at.
bool Layout::checkFocusEnabledChild() const {
    const Vector<Node*>& children = getChildren();
    return std::any_of(children.begin(), children.end(), isFocusEnabledWidget);
}

// Returns 0 when no child is focus-enabled, which cannot be told apart from a match at index 0.
// Callers then take whatever getChildWidgetByIndex(0) yields.
int Layout::findFirstFocusEnabledWidgetIndex() const {
    const Vector<Node*>& children = getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        if (isFocusEnabledWidget(children.at(i))) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// Depth-first in child order. A child layout is searched before its later siblings, and a child
// layout with no plain widget anywhere inside it is passed over.
Widget* Layout::findFirstNonLayoutWidget() const {
    for (Node* child : getChildren()) {
        if (Layout* layout = asLayout(child)) {
            if (Widget* found = layout->findFirstNonLayoutWidget()) {
                return found;
            }
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

// A layout without widgets of its own (only layouts, or nothing) adds its children's sizes unscaled.
Size Layout::getLayoutAccumulatedSize() const {
    Size size;
    int widgets = 0;
    for (Node* child : getChildren()) {
        if (Layout* layout = asLayout(child)) {
            size = size + layout->getLayoutAccumulatedSize();
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++widgets;
            const LayoutParameter* parameter = widget->getLayoutParameter();
            // A widget without a parameter counts no margin. Each axis gets half of its two
            // margins, so left 10 and right 6 add 8 to the width.
            const Margin margin = parameter != nullptr ? parameter->getMargin() : Margin{};
            size = size + widget->getContentSize() +
                   Size((margin.right + margin.left) * 0.5f, (margin.top + margin.bottom) * 0.5f);
        }
    }
    // Along the layout's axis the widget sizes stay summed; across it the sum is cut to the mean.
    // For three widgets of height 30, 40 and 50 in a horizontal layout: 120 - 120/3*2 = 40. Sizes
    // of nested layouts are in the sum before it is cut.
    if (widgets > 0) {
        const auto n = static_cast<float>(widgets);
        if (_layoutType == Type::HORIZONTAL) {
            size.height -= size.height / n * (n - 1.0f);
        } else if (_layoutType == Type::VERTICAL) {
            size.width -= size.width / n * (n - 1.0f);
        }
    }
    return size;
}

// A layout is measured by its accumulated child size rather than its content size. The local
// centre is converted to world space, so widgets in different layouts can be compared.
Vec2 Layout::getWorldCenterPoint(Widget* widget) const {
    Layout* layout = asLayout(widget);
    const Size size = layout != nullptr ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

// The smallest distance from base's centre to any focus-enabled widget, looking into nested
// layouts whatever their own focus flag. Each length passes through truncateSaturating<int32_t>
// before the comparison. FLT_MAX is returned when nothing qualifies.
float Layout::calculateNearestDistance(Widget* base) {
    float distance = FLT_MAX;
    const Vec2 from = getWorldCenterPoint(base);
    for (Node* child : getChildren()) {
        float length;
        if (Layout* layout = asLayout(child)) {
            length = static_cast<float>(truncateSaturating<int32_t>(layout->calculateNearestDistance(base)));
        } else if (isFocusEnabledWidget(child)) {
            const Vec2 to = getWorldCenterPoint(static_cast<Widget*>(child));
            length = static_cast<float>(truncateSaturating<int32_t>((from - to).length()));
        } else {
            continue;
        }
        distance = std::min(distance, length);
    }
    return distance;
}

// Mirror of calculateNearestDistance: it keeps the largest length and starts from -FLT_MAX.
float Layout::calculateFarthestDistance(Widget* base) {
    float distance = -FLT_MAX;
    const Vec2 from = getWorldCenterPoint(base);
    for (Node* child : getChildren()) {
        float length;
        if (Layout* layout = asLayout(child)) {
            length = static_cast<float>(truncateSaturating<int32_t>(layout->calculateFarthestDistance(base)));
        } else if (isFocusEnabledWidget(child)) {
            const Vec2 to = getWorldCenterPoint(static_cast<Widget*>(child));
            length = static_cast<float>(truncateSaturating<int32_t>((from - to).length()));
        } else {
            continue;
        }
        distance = std::max(distance, length);
    }
    return distance;
}

// The index of the first focus-enabled child whose distance from base `better` prefers to every one
// before it and to its starting value; 0 when none qualifies.
template <class Better> int Layout::findChildWidgetIndex(Widget* base, Better&& better) const {
    const Vec2 from = getWorldCenterPoint(base);
    const Vector<Node*>& children = getChildren();
    int found = 0;
    float best = better.start;
    // Only focus-enabled children are candidates. Because better is strict, a tie keeps the
    // earlier index. A layout child is measured recursively through better.nested, and a plain
    // widget by the untruncated distance between centres.
    for (ssize_t i = 0; i < children.size(); ++i) {
        if (!isFocusEnabledWidget(children.at(i))) {
            continue;
        }
        auto* widget = static_cast<Widget*>(children.at(i));
        Layout* layout = asLayout(widget);
        const float length =
            layout != nullptr ? better.nested(*layout, base) : (from - getWorldCenterPoint(widget)).length();
        if (better(length, best)) {
            found = static_cast<int>(i);
            best = length;
        }
    }
    return found;
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* base) {
    // With no base, or with the layout itself as base, the first focus-enabled child is chosen.
    // The direction is only checked for validity; it plays no part in the choice.
    if (base == nullptr || base == this) {
        return findFirstFocusEnabledWidgetIndex();
    }
    if (!isKnownDirection(direction)) {
        return 0;
    }
    struct Nearer {
        // Starting from FLT_MAX, any finite distance beats the start.
        float start = FLT_MAX;
        bool operator()(float length, float best) const { return length < best; }
        float nested(Layout& layout, Widget* from) const { return layout.calculateNearestDistance(from); }
    };
    return findChildWidgetIndex(base, Nearer{});
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* base) {
    if (base == nullptr || base == this) {
        return findFirstFocusEnabledWidgetIndex();
    }
    if (!isKnownDirection(direction)) {
        return 0;
    }
    struct Farther {
        float start = -FLT_MAX;
        bool operator()(float length, float best) const { return length > best; }
        float nested(Layout& layout, Widget* from) const { return layout.calculateFarthestDistance(from); }
    };
    return findChildWidgetIndex(base, Farther{});
}

// Compares base's centre with the first plain widget in this tree and stores the chosen search in
// onPassFocusToChild, which passFocusToChild calls next. With a null base, or no plain widget, the
// functor already stored is kept.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* base) {
    if (base == nullptr) {
        return;
    }
    Widget* first = findFirstNonLayoutWidget();
    if (first == nullptr) {
        return;
    }
    const Vec2 b = getWorldCenterPoint(base);
    const Vec2 f = getWorldCenterPoint(first);
    bool nearest = true;
    switch (direction) {
    case FocusDirection::LEFT:
        // Moving LEFT from base x=300 while the first widget sits at x=100: base lies beyond it in
        // the direction of travel, so the nearest child is searched.
        nearest = b.x > f.x;
        break;
    case FocusDirection::RIGHT:
        // The negation of the LEFT test, so equal x values also choose the nearest search. An
        // unknown direction keeps the default of nearest.
        nearest = !(b.x > f.x);
        break;
    case FocusDirection::UP:
        nearest = b.y < f.y;
        break;
    case FocusDirection::DOWN:
        nearest = b.y > f.y;
        break;
    }
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection to, Widget* from) {
            return findNearestChildWidgetIndex(to, from);
        };
    } else {
        onPassFocusToChild = [this](FocusDirection to, Widget* from) {
            return findFarthestChildWidgetIndex(to, from);
        };
    }
}

// Recursive test: the widget sits at its parent's end in the given direction, and the parent is
// itself last all the way up. The first ancestor that is not a Layout ends the recursion with
// true.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const {
    Layout* parent = asLayout(widget->getParent());
    if (parent == nullptr) {
        return true;
    }
    const ssize_t index = indexOfChild(*parent, widget);
    // Counts every child, widgets or not, so "last" means the last child of any kind.
    const ssize_t last = parent->getChildren().size() - 1;
    // Computed before the switch, so the whole ancestor chain is walked even when the index test
    // fails.
    const bool parentIsLast = isLastWidgetInContainer(parent, direction);
    switch (parent->getLayoutType()) {
    case Type::HORIZONTAL:
        if (direction == FocusDirection::LEFT) {
            return index == 0 && parentIsLast;
        }
        if (direction == FocusDirection::RIGHT) {
            return index == last && parentIsLast;
        }
        // Across the parent's axis, any known direction depends only on the ancestors.
        return isKnownDirection(direction) && parentIsLast;
    case Type::VERTICAL:
        if (direction == FocusDirection::UP) {
            return index == 0 && parentIsLast;
        }
        if (direction == FocusDirection::DOWN) {
            return index == last && parentIsLast;
        }
        return isKnownDirection(direction) && parentIsLast;
    // Layout types other than horizontal and vertical never count as an end.
    default:
        return false;
    }
}

// The nearest ancestor that loops focus decides. A horizontal one answers true for LEFT or RIGHT,
// and a vertical one for UP or DOWN. Any other type answers false. A looping ancestor whose axis
// does not match lets the search go on upward.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const {
    for (Layout* parent = asLayout(widget->getParent()); parent != nullptr;
         parent = asLayout(parent->getParent())) {
        if (!parent->isLoopFocus()) {
            continue;
        }
        if (parent->getLayoutType() == Type::HORIZONTAL) {
            if (isHorizontal(direction)) {
                return true;
            }
        } else if (parent->getLayoutType() == Type::VERTICAL) {
            if (direction == FocusDirection::UP || direction == FocusDirection::DOWN) {
                return true;
            }
        } else {
            return false;
        }
    }
    return false;
}

// ---- moving the focus ----

Widget* Layout::focusStays(Widget* current) const {
    // For a layout the focus stays on that layout; for a plain widget the layout's currently
    // focused widget is returned instead.
    return asLayout(current) != nullptr ? current : getCurrentFocusedWidget();
}

// A layout target is marked as receiving focus and asked for its own next widget, so the focus
// keeps going down until it reaches a plain widget. Only a plain widget gets the focus event.
Widget* Layout::focusInto(Widget* from, Widget* target, FocusDirection direction) {
    if (Layout* layout = asLayout(target)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(from, target);
    return target;
}

Widget* Layout::endOfContainer(FocusDirection direction, Widget* current) {
    // Loop support is checked on the ancestors of this layout, not of current. Without an
    // end-and-no-loop condition, the search continues outside this layout through the base Widget
    // lookup.
    if (isLastWidgetInContainer(current, direction) && !isWidgetAncestorSupportLoopFocus(this, direction)) {
        return focusStays(current);
    }
    return Widget::findNextFocusedWidget(direction, this);
}

// Steps over focus-disabled widgets; meeting one of them again (possible when children that are not
// widgets stand next to them) ends the search with the focus where it was.
Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current) {
    std::vector<Widget*> steppedOver;
    Widget* from = current;
    for (;;) {
        // Each round steps on from the last widget stepped over. With [A on, B off, C off] and
        // current A, without loop: B, then C, then past the end goes to endOfContainer. With loop,
        // the first widget from 0 is A, which gets the focus.
        const ssize_t index = indexOfChild(*this, from) + 1;
        Widget* next = nullptr;
        if (index < getChildren().size()) {
            next = getChildWidgetByIndex(index);
            // getChildWidgetByIndex wraps round, so this is null only when no child is a Widget at
            // all.
            if (next == nullptr) {
                return from;
            }
        } else if (_loopFocus) {
            // While looping, a layout with no focus-enabled child keeps the focus rather than
            // cycling through disabled widgets.
            if (!checkFocusEnabledChild()) {
                return focusStays(from);
            }
            next = getChildWidgetByIndex(0);
        } else {
            return endOfContainer(direction, from);
        }
        if (next->isFocusEnabled()) {
            return focusInto(from, next, direction);
        }
        if (std::find(steppedOver.begin(), steppedOver.end(), next) != steppedOver.end()) {
            // The focus goes back to the widget the search started from, not to the last widget
            // stepped over.
            return focusStays(current);
        }
        steppedOver.push_back(next);
        from = next;
    }
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current) {
    std::vector<Widget*> steppedOver;
    Widget* from = current;
    for (;;) {
        // getChildWidgetByIndex searches forward from the given index. A non-widget child just
        // before from therefore yields the first widget after that child.
        const ssize_t index = indexOfChild(*this, from) - 1;
        Widget* previous = nullptr;
        if (index >= 0) {
            previous = getChildWidgetByIndex(index);
        } else if (_loopFocus) {
            if (!checkFocusEnabledChild()) {
                return focusStays(from);
            }
            // Starts the wrap from the last child. If that child is not a widget, the forward
            // search wraps on to the first widget from 0.
            previous = getChildWidgetByIndex(getChildren().size() - 1);
        } else {
            return endOfContainer(direction, from);
        }
        if (previous == nullptr) {
            return from;
        }
        if (previous->isFocusEnabled()) {
            return focusInto(from, previous, direction);
        }
        if (std::find(steppedOver.begin(), steppedOver.end(), previous) != steppedOver.end()) {
            return focusStays(current);
        }
        steppedOver.push_back(previous);
        from = previous;
    }
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    // With nothing focusable inside, the layout itself is the answer, and findNextFocusedWidget
    // then treats it as a layout result.
    if (!checkFocusEnabledChild()) {
        return this;
    }
    Widget* previous = getCurrentFocusedWidget();
    findProperSearchingFunctor(direction, previous);
    // Without a stored functor, child 0 is taken. Otherwise the index comes from the nearest or
    // farthest search chosen from the currently focused widget.
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, previous) : 0;
    Widget* target = getChildWidgetByIndex(index);
    if (Layout* layout = asLayout(target)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, target);
    return target;
}

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // Beyond kMostFocusHandOvers nested calls, the search gives up and returns current unchanged.
    if (s_focusHandOvers >= kMostFocusHandOvers) {
        log("Layout: the layouts keep handing the focus on; it stays where it is");
        return current;
    }
    const HandOverGuard guard;
    Layout* parent = asLayout(getParent());
    // The flag is cleared before any recursion, so when this layout is asked again it answers by
    // its focus state alone.
    if (_isFocusPassing || isFocused()) {
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* target = passFocusToChild(direction, current);
            // A layout result means no plain widget could take the focus here. The question is
            // then handed to the parent with this layout as the current widget.
            if (target != nullptr && asLayout(target) != nullptr && parent != nullptr) {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return target;
        }
        if (parent == nullptr) {
            return this;
        }
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }
    if (current == nullptr) {
        return nullptr;
    }
    // A plain widget that is not focused is returned as it is, without moving anything.
    if (!current->isFocused() && asLayout(current) == nullptr) {
        return current;
    }
    // For example, DOWN in a vertical layout is along the axis and forwards, so it steps to the
    // next child. UP in a horizontal layout is across the axis and goes to the end-of-container
    // check.
    const bool alongAxis = (_layoutType == Type::HORIZONTAL && isHorizontal(direction)) ||
                           (_layoutType == Type::VERTICAL && !isHorizontal(direction));
    const bool forwards = direction == FocusDirection::RIGHT || direction == FocusDirection::DOWN;
    if ((_layoutType != Type::HORIZONTAL && _layoutType != Type::VERTICAL) || !isKnownDirection(direction)) {
        return current;
    }
    if (alongAxis) {
        return forwards ? getNextFocusedWidget(direction, current)
                        : getPreviousFocusedWidget(direction, current);
    }
    // Across the axis, focus stays only when this layout is at the end all the way up and no
    // ancestor of current loops in that direction; otherwise the search continues outside this
    // layout.
    if (isLastWidgetInContainer(this, direction) && !isWidgetAncestorSupportLoopFocus(current, direction)) {
        return current;
    }
    return Widget::findNextFocusedWidget(direction, this);
}

} // namespace kovra::ui
