// The session slots and their reuse.
#include "svc/server/SessionTable.h"

namespace kovra::svc {

Session& SessionTable::open() {
    std::uint32_t slot = 0;
    // Freed slots are reused with the last freed taken first. Only when none is free does the
    // table grow, with a generation of 0 that the step below turns into 1.
    if (_free.empty()) {
        slot = static_cast<std::uint32_t>(_slots.size());
        _slots.emplace_back();
        _generations.push_back(0);
    } else {
        slot = _free.back();
        _free.pop_back();
    }
    // A generation that wraps skips 0, so that no id is 0.
    std::uint32_t& generation = _generations[slot];
    // Each reuse raises the generation. An id kept from the slot's previous session at generation
    // 3 no longer matches the new one at 4, so find() returns null for it.
    generation = generation == UINT32_MAX ? 1 : generation + 1;
    _slots[slot] = std::make_unique<Session>();
    _slots[slot]->id = makeSessionId(slot, generation);
    return *_slots[slot];
}

Session* SessionTable::find(SessionId id) const {
    const std::uint32_t slot = slotOf(id);
    if (slot >= _slots.size() || _slots[slot] == nullptr || _slots[slot]->id != id) {
        return nullptr;
    }
    return _slots[slot].get();
}

void SessionTable::erase(SessionId id) {
    if (find(id) == nullptr) {
        return;
    }
    const std::uint32_t slot = slotOf(id);
    // Resetting destroys the session. The slot's generation stays, to be raised at its next
    // open().
    _slots[slot].reset();
    _free.push_back(slot);
}

} // namespace kovra::svc
