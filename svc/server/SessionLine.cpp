// The line's links by slot.
#include "svc/server/SessionLine.h"

namespace kovra::svc {

// Removing first means a session already in the line moves to the back. It is never linked twice,
// which would break the count and the links.
void SessionLine::pushBack(SessionId id) {
    remove(id);
    const std::uint32_t slot = slotOf(id);
    // The table grows to cover the highest slot seen and never shrinks, so later pushes of slots
    // in range allocate nothing.
    if (_places.size() <= slot) {
        _places.resize(std::size_t{slot} + 1);
    }
    _places[slot] = Place{id, _last, kNone};
    (_last != kNone ? _places[_last].after : _first) = slot;
    _last = slot;
    ++_count;
}

void SessionLine::remove(SessionId id) {
    if (!contains(id)) {
        return;
    }
    Place& place = _places[slotOf(id)];
    (place.before != kNone ? _places[place.before].after : _first) = place.after;
    (place.after != kNone ? _places[place.after].before : _last) = place.before;
    place = Place{};
    --_count;
}

bool SessionLine::contains(SessionId id) const {
    const std::uint32_t slot = slotOf(id);
    // The whole id is compared, not just the slot, so a kept id whose slot now holds a later
    // session is not in the line. Id 0 never matches.
    return id != 0 && slot < _places.size() && _places[slot].id == id;
}

SessionId SessionLine::after(SessionId id) const {
    if (!contains(id)) {
        return 0;
    }
    const std::uint32_t next = _places[slotOf(id)].after;
    return next != kNone ? _places[next].id : 0;
}

} // namespace kovra::svc
