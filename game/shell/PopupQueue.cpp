// The popup queue.
#include "game/shell/PopupQueue.h"

#include "game/shell/KovraPopup.h"

PopupQueue::PopupQueue() = default;

PopupQueue::~PopupQueue() = default;

// No check for duplicates: a popup pushed twice has two entries, and remove takes only the first.
void PopupQueue::push(KovraPopup* popup) {
    _popups.pushBack(popup);
}

KovraPopup* PopupQueue::front() const {
    return _popups.empty() ? nullptr : _popups.front();
}

// getIndex finds the first matching entry; a negative index means the popup is absent and the
// queue is left unchanged.
bool PopupQueue::remove(KovraPopup* popup) {
    const ssize_t index = _popups.getIndex(popup);
    if (index < 0) {
        return false;
    }
    _popups.erase(index);
    return true;
}

bool PopupQueue::contains(KovraPopup* popup) const {
    return _popups.getIndex(popup) >= 0;
}
