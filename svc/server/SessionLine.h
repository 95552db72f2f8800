// Sessions in a line, each at most once, linked through a table by slot: putting one at the back,
// taking one out and finding the first look nothing up, walk nothing, and allocate nothing once the
// table has grown to the slots in use.
#pragma once

#include "svc/server/SessionId.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kovra::svc {

class SessionLine {
public:
    // At the back; one in the line already moves there.
    void pushBack(SessionId id);
    // Does nothing for one not in the line.
    void remove(SessionId id);
    bool contains(SessionId id) const;
    // 0 when the line is empty.
    SessionId front() const { return _first != kNone ? _places[_first].id : 0; }
    // The one behind it; 0 at the back, or when it is not in the line.
    SessionId after(SessionId id) const;
    std::size_t size() const { return _count; }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    struct Place {
        SessionId id = 0; // 0: the slot is not in the line
        std::uint32_t before = kNone;
        std::uint32_t after = kNone;
    };

    std::vector<Place> _places; // by slot
    std::uint32_t _first = kNone;
    std::uint32_t _last = kNone;
    std::size_t _count = 0;
};

} // namespace kovra::svc
