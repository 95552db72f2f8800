// Sound file paths to sound ids.
#include "engine/audio/linux/KABufferManager.h"

#include "engine/audio/linux/KASoundEngine.h"

namespace kovra {
namespace {

constexpr size_t kInitialBufferCapacity = 64;

} // namespace

KABufferManager::KABufferManager(KASoundEngine* soundEngine) : _soundEngine(soundEngine) {
    _loadedBuffers.reserve(kInitialBufferCapacity);
}

int KABufferManager::bufferForFile(const std::string& filePath, bool create) {
    auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end()) {
        return found->second;
    }
    if (!create) {
        return -1;
    }
    // Freed ids are taken from the back: with 0, 1 and 2 loaded, releasing 1 then 2 makes the next
    // loads take 2, then 1, then 3.
    int soundId = _nextBufferId;
    if (_freedBuffers.empty()) {
        ++_nextBufferId;
    } else {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    }
    // On a failed load the id goes back on the free list, whether it was new or reused, so a fresh
    // id leaves _nextBufferId already advanced.
    if (!_soundEngine->loadBuffer(soundId, filePath)) {
        _freedBuffers.push_back(soundId);
        return -1;
    }
    _loadedBuffers.emplace(filePath, soundId);
    return soundId;
}

void KABufferManager::releaseBufferForFile(const std::string& filePath) {
    // Looks up without creating, so an unknown path never triggers a load.
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1) {
        return;
    }
    _soundEngine->unloadBuffer(soundId);
    // The entry is erased only after the engine unloads the buffer.
    _loadedBuffers.erase(filePath);
    _freedBuffers.push_back(soundId);
}

} // namespace kovra
