// The renderer's queues of one frame's commands: by sign of global Z, and the transparent one.
#pragma once

#include <sys/types.h>
#include <vector>

namespace kovra {

class RenderCommand;

// Non-owning lists of the commands of one render-queue id, split by the sign of their global Z.
// Negative and positive commands are sorted by ascending Z (not stably); the zero list, where almost
// every 2D command lands, keeps submission order and is never sorted.
class RenderQueue {
public:
    enum QUEUE_GROUP {
        GLOBALZ_NEG,
        GLOBALZ_ZERO, // also anything neither below nor above 0, such as NaN
        GLOBALZ_POS,
        QUEUE_COUNT,
    };

    void push_back(RenderCommand* command);
    // Negative, then zero, then positive.
    ssize_t size() const;
    // Walks the lists in order; null past the end.
    RenderCommand* operator[](ssize_t index) const;
    void sort();
    // Empties the lists and keeps their capacity.
    void clear();

    const std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) const { return _commands[group]; }
    ssize_t getSubQueueSize(QUEUE_GROUP group) const { return static_cast<ssize_t>(_commands[group].size()); }

private:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
};

// The commands drawn after every opaque one, with depth testing, the highest global Z first.
class TransparentRenderQueue {
public:
    void push_back(RenderCommand* command) { _commands.push_back(command); }
    ssize_t size() const { return static_cast<ssize_t>(_commands.size()); }
    RenderCommand* operator[](ssize_t index) const;
    // By descending global Z, not stably; a Z that is not a number comes last.
    void sort();
    void clear() { _commands.clear(); }

private:
    std::vector<RenderCommand*> _commands;
};

} // namespace kovra
