// The server's sessions, in slots: the loop finds the session of an event, a delivery or a flush by
// its id's slot, with a check that the slot still holds that session, instead of hashing the id.
#pragma once

#include "svc/server/Session.h"
#include "svc/server/SessionId.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kovra::svc {

class SessionTable {
public:
    // A new session in a free slot, with its id set.
    Session& open();
    // Null when the session is gone.
    Session* find(SessionId id) const;
    void erase(SessionId id);

    // Every slot holds a session or is free.
    std::size_t size() const { return _slots.size() - _free.size(); }
    bool empty() const { return size() == 0; }
    // In slot order. The visit may close sessions, not open or erase them.
    template <class Visit> void forEach(Visit&& visit) const {
        for (const std::unique_ptr<Session>& session : _slots) {
            if (session != nullptr) {
                visit(*session);
            }
        }
    }

private:
    std::vector<std::unique_ptr<Session>> _slots;
    std::vector<std::uint32_t> _generations; // of each slot's last session
    std::vector<std::uint32_t> _free;        // slots to reuse
};

} // namespace kovra::svc
