// A session's id names its slot in the server's session table and how many sessions that slot has
// held, so that tables indexed by slot find a session without hashing, and an id kept past its
// session's end finds nothing once the slot is reused.
#pragma once

#include <cstdint>

namespace kovra::svc {

using SessionId = std::uint64_t;

constexpr std::uint32_t slotOf(SessionId id) {
    return static_cast<std::uint32_t>(id);
}

// Generations start at 1, so that no id is 0.
constexpr SessionId makeSessionId(std::uint32_t slot, std::uint32_t generation) {
    return static_cast<SessionId>(generation) << 32 | slot;
}

} // namespace kovra::svc
