// The host of the platform's views on Linux: in-game panels on the director's overlay root, above
// every scene and across scene changes.
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/core/Vector.h"
#include "engine/scene/Node.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class OverlayView;

// Shows one view at a time, modally: while a view is up every touch goes to it and to nothing below,
// and Escape cancels it (nor does its release reach anything below once the view is gone). Views
// presented meanwhile wait in order. Toasts stand above everything for a few seconds and take no
// touches, in line in the order they came, each where it hides nothing the screen shows a player but
// figures that are not in play (ScreenContents.h), nor another toast: as many show at once as find
// such a place, the rest wait, their seconds not running, and follow as places free. The host is a
// node of the overlay root, so it and its views live as long as the director. Main thread only.
class SystemOverlayHost : public Node {
public:
    static constexpr float kToastSeconds = 2.5f;
    // Before every scene-graph listener and every ordinary fixed priority.
    static constexpr int kInputPriority = -1000000;

    // The host in the director's overlay root, made on first use.
    static SystemOverlayHost* shared();
    // The host when one was made; null otherwise.
    static SystemOverlayHost* existing();

    // Shows the view now, or after the views before it.
    void present(OverlayView* view);
    // Takes the view away, shown or waiting; the next waiting view shows.
    void dismiss(OverlayView* view);
    OverlayView* getCurrentView() const { return _current; }
    std::size_t getWaitingCount() const { return _waiting.size(); }
    // The first view up or waiting of the type; null when none.
    template <class View> View* find() const;

    void toast(std::string_view text, float seconds = kToastSeconds);
    // The texts of the toasts in line, shown or waiting, oldest first.
    std::vector<std::string> getToastTexts() const;
    // The texts of those shown now, oldest first.
    std::vector<std::string> getShownToastTexts() const;
    // The toasts in line, oldest first: each a plate with its text, hidden while it waits.
    const Vector<Node*>& getToasts() const { return _toasts->getChildren(); }

    ~SystemOverlayHost() override;
    void onEnter() override;
    void onExit() override;
    // Moves the toasts when what they stand over has changed under them.
    void update(float dt) override;

private:
    bool init() override;
    void show(OverlayView* view);
    void placeToasts();

    OverlayView* _current = nullptr; // child
    Vector<OverlayView*> _waiting;
    Node* _toasts = nullptr;                              // child; one child per toast, in line
    EventListenerTouchOneByOne* _touchListener = nullptr; // retained
    EventListenerKeyboard* _keyListener = nullptr;        // retained
    std::set<EventKeyboard::KeyCode> _keysTaken;          // pressed while a view was up, not yet released
};

template <class View> View* SystemOverlayHost::find() const {
    if (auto* view = dynamic_cast<View*>(_current)) {
        return view;
    }
    for (OverlayView* waiting : _waiting) {
        if (auto* view = dynamic_cast<View*>(waiting)) {
            return view;
        }
    }
    return nullptr;
}

} // namespace kovra
