// The popups waiting to be shown, in the order they were queued; the front one is on screen.
#pragma once

#include "engine/core/Vector.h"

#include <cstddef>

class KovraPopup;

// Holds a reference to each popup, so that an entry never outlives its popup; a popup takes itself
// out when it leaves the scene. Main thread only.
class PopupQueue {
public:
    PopupQueue();
    // Lets every popup still queued go.
    ~PopupQueue();
    PopupQueue(const PopupQueue&) = delete;
    PopupQueue& operator=(const PopupQueue&) = delete;

    void push(KovraPopup* popup);
    // Null when the queue is empty.
    KovraPopup* front() const;
    // Takes out the first entry of the popup; false when it was not queued.
    bool remove(KovraPopup* popup);
    bool contains(KovraPopup* popup) const;
    bool empty() const { return _popups.empty(); }
    std::size_t size() const { return static_cast<std::size_t>(_popups.size()); }

private:
    kovra::Vector<KovraPopup*> _popups;
};
