// Loading sound files into the sound engine's buffers away from the main thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kovra {

class KASoundEngine;

// One file to load into one sound id.
class KABufferLoadRequest {
public:
    KABufferLoadRequest(std::string filePath, int soundId)
        : _filePath(std::move(filePath)), _soundId(soundId) {}

    const std::string& filePath() const { return _filePath; }
    int soundId() const { return _soundId; }

private:
    std::string _filePath;
    int _soundId;
};

// The operation that the engine runs on a thread of its own: loads each request in order,
// advancing the engine's progress, then posts "kKAN_AsynchLoadComplete". The engine joins the
// thread before it goes away, so the loader need not keep it alive.
class KAAsynchBufferLoader {
public:
    KAAsynchBufferLoader(std::vector<KABufferLoadRequest> loadRequests, KASoundEngine* soundEngine);

    void main();

private:
    std::vector<KABufferLoadRequest> _loadRequests;
    KASoundEngine* _soundEngine;
};

} // namespace kovra
