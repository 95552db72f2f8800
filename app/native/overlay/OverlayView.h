// The base of the system views: a tinted panel over a dimmed window with a title, lines of text, room
// for content and a row of buttons, drawn in the game's font. The overlay host shows one at a time.
#pragma once

#include "app/native/overlay/OverlayButton.h"
#include "engine/core/Vector.h"
#include "engine/math/Color.h"
#include "engine/scene/Node.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class DoubleLabel;

namespace kovra {

class OverlayView : public Node {
public:
    // Escape: closes unless the view says otherwise.
    virtual void cancel();
    // Leaves the host; the next waiting view shows.
    void close();

    // Touches, in world points, as the host routes them while this view is up.
    void touchBegan(Vec2 point);
    void touchMoved(Vec2 point);
    void touchEnded(Vec2 point);
    void touchCancelled();

    const std::string& getTitle() const { return _title; }
    // The lines of text shown, in order.
    const std::vector<std::string>& getTexts() const { return _texts; }
    // The button with the text; null when there is none.
    OverlayButton* findButton(std::string_view text) const;
    const Vector<OverlayButton*>& getButtons() const { return _buttons; }
    // The tinted panel: its texts, buttons and content are its children.
    Node* getPanel() const { return _panel; }

protected:
    // The panel takes the shares of the window's width and height.
    bool initWithTitle(std::string_view title, Color3B tint = {52, 87, 233}, float widthShare = 0.74f,
                       float heightShare = 0.74f);

    // A line (or wrapped paragraph) under the previous ones; returns its label (null without the font).
    DoubleLabel* addText(std::string_view text, float lineHeightShare = 0.06f);
    // Room of the share of the window's height under the lines so far: the next line starts lower.
    void addSpace(float heightShare);
    // A line the view places itself, centred at a point of the panel (origin bottom left) and shrunk
    // to the width when it is longer, never under the size a player reads: past that it wraps
    // (overlay::makeLabelWithin); the next line added still goes under the previous ones.
    DoubleLabel* addTextAt(std::string_view text, Vec2 centre, float lineHeightShare, float width);
    // The same with a label of the text the view has made (null without the fonts); returns it.
    DoubleLabel* addLabelAt(std::string_view text, DoubleLabel* label, Vec2 centre);
    // Replaces the text of a line added before, its top kept (a longer text grows downwards); returns
    // its label (null without the font or the line).
    DoubleLabel* setTextAt(std::size_t index, std::string_view text);
    // A button in the bottom row; the row is spaced again.
    OverlayButton* addButton(std::string_view text, std::function<void()> action);
    // Gives the button with the text another, and spaces the row again for it.
    void renameButton(std::string_view text, std::string_view newText);
    // Takes the button with the text out of the row (after its action has returned).
    void removeButton(std::string_view text);
    // Takes away every line of text and every button, for the view's next page.
    void clearPage();
    // Takes away every line of text; the buttons stay.
    void clearTexts();
    // Content placed in the panel at a point of the panel (origin bottom left).
    void addContent(Node* content, Vec2 position);
    // Content centred under the lines of text; the next line goes under it.
    void addContentLine(Node* content);
    Size getPanelSize() const;
    // The width lines take: the panel's less its margins.
    float getTextWidth() const;
    // The top of the row of buttons, from the panel's bottom.
    float getButtonRowTop() const;
    // Where the next line of text would go, from the panel's bottom.
    float getTextCursor() const { return _textCursor; }

private:
    void layoutButtons();

    std::string _title;
    Color3B _tint;
    Node* _panel = nullptr; // child
    std::vector<std::string> _texts;
    std::vector<DoubleLabel*> _textLabels; // children of the panel; null entries without the fonts
    Vector<OverlayButton*> _buttons;
    OverlayButton* _pressed = nullptr;
    float _textCursor = 0.0f; // the top of the next line, in panel points
    float _pageTop = 0.0f;    // the cursor under the title
};

} // namespace kovra
