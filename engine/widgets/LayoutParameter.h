// Layout parameters: the per-child margins, gravity and alignment that the layout managers read.
#pragma once

#include "engine/core/Ref.h"
#include "engine/widgets/Widget.h"

#include <string>

namespace kovra::ui {

struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    friend constexpr bool operator==(const Margin&, const Margin&) = default;
};

// The placement of a child of a linear layout across the layout's axis. 1 and 2 (and the gravity of
// the other axis) keep the default edge: the top in a horizontal layout, the left in a vertical one.
enum class LinearGravity : int32_t {
    NONE = 0,
    LEFT = 1,
    TOP = 2,
    RIGHT = 3,
    BOTTOM = 4,
    CENTER_VERTICAL = 5,
    CENTER_HORIZONTAL = 6,
};

// Where a child of a relative layout goes: 1 to 9 against the layout's edges, 10 to 21 next to the
// child named by its relative-to name.
enum class RelativeAlign : int32_t {
    NONE = 0,
    PARENT_TOP_LEFT = 1,
    PARENT_TOP_CENTER_HORIZONTAL = 2,
    PARENT_TOP_RIGHT = 3,
    PARENT_LEFT_CENTER_VERTICAL = 4,
    CENTER_IN_PARENT = 5,
    PARENT_RIGHT_CENTER_VERTICAL = 6,
    PARENT_LEFT_BOTTOM = 7,
    PARENT_BOTTOM_CENTER_HORIZONTAL = 8,
    PARENT_RIGHT_BOTTOM = 9,
    LOCATION_ABOVE_LEFTALIGN = 10,
    LOCATION_ABOVE_CENTER = 11,
    LOCATION_ABOVE_RIGHTALIGN = 12,
    LOCATION_LEFT_OF_TOPALIGN = 13,
    LOCATION_LEFT_OF_CENTER = 14,
    LOCATION_LEFT_OF_BOTTOMALIGN = 15,
    LOCATION_RIGHT_OF_TOPALIGN = 16,
    LOCATION_RIGHT_OF_CENTER = 17,
    LOCATION_RIGHT_OF_BOTTOMALIGN = 18,
    LOCATION_BELOW_LEFTALIGN = 19,
    LOCATION_BELOW_CENTER = 20,
    LOCATION_BELOW_RIGHTALIGN = 21,
};

// The margin and kind every parameter has; only the linear and relative kinds are ever built.
class LayoutParameter : public Ref {
public:
    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    LayoutParameterKind getLayoutType() const { return _kind; }
    // A new, autoreleased parameter of the same kind and values.
    LayoutParameter* clone();

protected:
    explicit LayoutParameter(LayoutParameterKind kind) : _kind(kind) {}

    virtual LayoutParameter* createCloneInstance() = 0;
    virtual void copyProperties(LayoutParameter* model);

private:
    Margin _margin;
    LayoutParameterKind _kind;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity) { _gravity = gravity; }
    LinearGravity getGravity() const { return _gravity; }

protected:
    LinearLayoutParameter() : LayoutParameter(LayoutParameterKind::LINEAR) {}

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

private:
    LinearGravity _gravity = LinearGravity::NONE;
};

class RelativeLayoutParameter : public LayoutParameter {
public:
    static RelativeLayoutParameter* create();

    void setAlign(RelativeAlign align) { _align = align; }
    RelativeAlign getAlign() const { return _align; }
    // The relative name of the child to place this one against.
    void setRelativeToWidgetName(const std::string& name) { _relativeToWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return _relativeToWidgetName; }
    // The name by which other children refer to this one.
    void setRelativeName(const std::string& name) { _relativeName = name; }
    const std::string& getRelativeName() const { return _relativeName; }
    // Used by the relative manager while it places the children.
    void setPlaced(bool placed) { _placed = placed; }
    bool isPlaced() const { return _placed; }

protected:
    RelativeLayoutParameter() : LayoutParameter(LayoutParameterKind::RELATIVE) {}

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

private:
    RelativeAlign _align = RelativeAlign::NONE;
    std::string _relativeToWidgetName;
    std::string _relativeName;
    bool _placed = false;
};

} // namespace kovra::ui
