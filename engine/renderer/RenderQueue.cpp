// Render queues: bucketing by global Z and sorting.
#include "engine/renderer/RenderQueue.h"

#include "engine/renderer/RenderCommand.h"

#include <algorithm>
#include <cmath>

namespace kovra {
namespace {

bool compareRenderCommand(const RenderCommand* a, const RenderCommand* b) {
    // Ascending order of global Z; commands with equal Z may end up in any order.
    return a->getGlobalOrder() < b->getGlobalOrder();
}

// A Z that is not a number sorts last, so that the order stays a strict weak ordering (std::sort
// reads out of bounds otherwise).
float transparentSortKey(const RenderCommand* command) {
    const float z = command->getGlobalOrder();
    // Because the sort is descending, mapping NaN to the lowest value puts it at the end.
    return std::isnan(z) ? -INFINITY : z;
}

bool compareTransparentRenderCommand(const RenderCommand* a, const RenderCommand* b) {
    return transparentSortKey(a) > transparentSortKey(b);
}

} // namespace

// ---- RenderQueue ----

void RenderQueue::push_back(RenderCommand* command) {
    const float z = command->getGlobalOrder();
    // A NaN Z fails both comparisons and so lands in the zero list.
    if (z < 0.0f) {
        _commands[GLOBALZ_NEG].push_back(command);
    } else if (z > 0.0f) {
        _commands[GLOBALZ_POS].push_back(command);
    } else {
        _commands[GLOBALZ_ZERO].push_back(command);
    }
}

ssize_t RenderQueue::size() const {
    ssize_t total = 0;
    // The sum of all three lists.
    for (const auto& commands : _commands) {
        total += static_cast<ssize_t>(commands.size());
    }
    return total;
}

RenderCommand* RenderQueue::operator[](ssize_t index) const {
    // A negative index would otherwise match the first list.
    if (index < 0) {
        return nullptr;
    }
    // The index is reduced by each list's length as the walk passes it. With lists of 2, 3 and 1
    // commands, index 4 becomes 2 and is found in the zero list.
    for (const auto& commands : _commands) {
        const auto count = static_cast<ssize_t>(commands.size());
        if (index < count) {
            return commands[static_cast<size_t>(index)];
        }
        index -= count;
    }
    return nullptr;
}

void RenderQueue::sort() {
    // The zero list is left unsorted, so it keeps the order in which commands were added.
    std::sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), compareRenderCommand);
    std::sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), compareRenderCommand);
}

void RenderQueue::clear() {
    for (auto& commands : _commands) {
        // Only pointers are dropped; the commands themselves are not owned here.
        commands.clear();
    }
}

// ---- TransparentRenderQueue ----

RenderCommand* TransparentRenderQueue::operator[](ssize_t index) const {
    // Out-of-range indices, negative ones included, give null rather than reading past the vector.
    return index >= 0 && index < size() ? _commands[static_cast<size_t>(index)] : nullptr;
}

void TransparentRenderQueue::sort() {
    // The largest Z is drawn first.
    std::sort(_commands.begin(), _commands.end(), compareTransparentRenderCommand);
}

} // namespace kovra
