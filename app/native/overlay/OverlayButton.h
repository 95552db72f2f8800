// A button of a system view: a tinted box with a label, pressed by a touch that ends on it.
#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Node.h"

#include <functional>
#include <string>
#include <string_view>

class DoubleLabel;

namespace kovra {

class DrawNode;

class OverlayButton : public Node {
public:
    // An autoreleased button of the size (points); null when it cannot be built.
    static OverlayButton* create(std::string_view text, Size size, Color3B tint,
                                 std::function<void()> action);

    // The width a button needs to hold the text on one line at the views' button text size.
    static float widthFor(std::string_view text);

    const std::string& getText() const { return _text; }
    void setText(std::string_view text);
    // A disabled button is drawn faded and ignores touches.
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // Whether the world point lies on the button.
    bool contains(Vec2 worldPoint) const;
    // The button's middle in world points (where a test taps it).
    Vec2 worldCentre() const;

    void setPressed(bool pressed);
    // Runs the action when enabled.
    void activate();

private:
    bool initWithText(std::string_view text, Size size, Color3B tint, std::function<void()> action);
    void redraw();

    std::string _text;
    Color3B _tint;
    std::function<void()> _action;
    DrawNode* _box = nullptr;      // child
    DoubleLabel* _label = nullptr; // child; null without the font
    bool _enabled = true;
    bool _pressed = false;
};

} // namespace kovra
