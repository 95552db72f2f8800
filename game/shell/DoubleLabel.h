// The game's text: a bitmap-font label with a second one drawn over it, moved, scaled and shown as
// one.
#pragma once

#include "engine/scene/Node.h"

#include <string>

namespace kovra {
class Label;
}

// Our font's letters fill three quarters of a line's height and sit high in it: a line's middle keeps
// this many of its heights below the screen's top for its letters to keep a third of their height
// from the edge.
inline constexpr float kTopRoomLines = 0.72f;

// The node itself stays at its parent's origin with scale 1: position, scale, anchor, visibility,
// opacity and text go to both labels, main first; the colour goes to the main label only (the
// overlay keeps its own, set through overlayLabel); every reading comes from the main label. Until
// setup has made the labels, the node answers for itself. Main thread only.
class DoubleLabel : public kovra::Node {
public:
    // Autoreleased, empty: setup must follow. Null when init fails.
    static DoubleLabel* create();
    bool init() override;

    // Makes both labels from their fonts, showing "0", left aligned. False, with a log line naming
    // the font, when either cannot be loaded; the node then stays empty.
    bool setup(const char* fontFile, const char* overlayFontFile);

    virtual void setString(const std::string& text);

    // ---- applied to both labels ----
    using kovra::Node::setScale;
    void setScale(float scale) override;
    void setPosition(const kovra::Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionX(float x) override;
    void setPositionY(float y) override;
    void setAnchorPoint(const kovra::Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setOpacity(uint8_t opacity) override;
    // The main label only.
    void setColor(const kovra::Color3B& color) override;

    // ---- read from the main label ----
    float getScaleX() const override;
    float getScaleY() const override;
    using kovra::Node::getPosition;
    const kovra::Vec2& getPosition() const override;
    float getPositionX() const override;
    float getPositionY() const override;
    const kovra::Vec2& getAnchorPoint() const override;
    const kovra::Size& getContentSize() const override;
    bool isVisible() const override;
    kovra::Rect getBoundingBox() const override;
    const kovra::Color3B& getColor() const override;

    kovra::Label* mainLabel = nullptr;    // drawn first; a child
    kovra::Label* overlayLabel = nullptr; // drawn over it; a child

private:
    bool hasLabels() const { return mainLabel != nullptr; }
    // Calls the operation on the main label, then on the overlay.
    template <class Operation> void onBoth(Operation operation);
};
