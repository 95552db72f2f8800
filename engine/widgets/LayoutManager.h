// Layout managers: the arrangement of a layout's children in a row, a column, or relative to the
// layout's edges and to each other.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/math/Size.h"

namespace kovra {

class Node;

namespace ui {

class LayoutManager;

// What a manager sees of its layout.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

// Positions the widget children of a layout that carry a parameter of the manager's kind, reading
// the layout's size and children once at the start; elements that are not widgets, and widgets
// without such a parameter, are left alone. Lives for one layout pass.
class LayoutManager : public Ref {
public:
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

// Left to right from a running left boundary; each child placed by its gravity against the top,
// the bottom or the vertical centre, with its margins.
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Top to bottom from a running top boundary; each child placed by its gravity against the left,
// the right or the horizontal centre, with its margins. Positions through the two-float setter, so
// a widget's position percent is not updated.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Each child placed by its align against the layout's edges or next to the child its relative-to
// name refers to, in as many passes as there are children; a child whose reference is never placed
// (a cycle) stays where it was.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

} // namespace ui
} // namespace kovra
