// The asynchronous buffer loader's work.
#include "engine/audio/linux/KAAsynchBufferLoader.h"

#include "engine/audio/linux/KANotificationCenter.h"
#include "engine/audio/linux/KASoundEngine.h"

namespace kovra {

KAAsynchBufferLoader::KAAsynchBufferLoader(std::vector<KABufferLoadRequest> loadRequests,
                                           KASoundEngine* soundEngine)
    : _loadRequests(std::move(loadRequests)), _soundEngine(soundEngine) {}

// Requests load in order, each adding 1/n to the progress: 4 requests add 0.25 each. The final 1
// covers float rounding and an empty list, and completion is posted only after that.
void KAAsynchBufferLoader::main() {
    _soundEngine->setAsynchLoadProgress(0.0f);
    // The guard keeps an empty list from dividing by zero.
    if (!_loadRequests.empty()) {
        const float step = 1.0f / static_cast<float>(_loadRequests.size());
        for (const KABufferLoadRequest& request : _loadRequests) {
            _soundEngine->loadBuffer(request.soundId(), request.filePath());
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + step);
        }
    }
    _soundEngine->setAsynchLoadProgress(1.0f);
    _soundEngine->post(kKAN_AsynchLoadComplete);
}

} // namespace kovra
