// The audio log: the facade's observer for a test.
#include "tests/support/AudioLog.h"

#include <algorithm>

namespace kovra::test {

AudioLog::AudioLog() {
    KovraAudio::SimpleAudioEngine::setObserver(
        [this](const KovraAudio::AudioRequest& request) { _requests.push_back(request); });
}

AudioLog::~AudioLog() {
    KovraAudio::SimpleAudioEngine::setObserver({});
}

int AudioLog::count(Kind kind, std::string_view file) const {
    return static_cast<int>(std::count_if(_requests.begin(), _requests.end(), [&](const auto& request) {
        return request.kind == kind && request.file == file;
    }));
}

int AudioLog::count(Kind kind) const {
    return static_cast<int>(std::count_if(_requests.begin(), _requests.end(),
                                          [&](const auto& request) { return request.kind == kind; }));
}

} // namespace kovra::test
