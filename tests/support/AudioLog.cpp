// The audio log: the facade's observer for a test.
#include "tests/support/AudioLog.h"

#include "engine/audio/linux/KAAudioManager.h"
#include "engine/audio/linux/KASoundEngine.h"
#include "engine/audio/linux/KAStreamingPlayer.h"
#include "engine/audio/linux/OpenALDevice.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kovra::test {

float mixLoudness() {
    constexpr int kFrames = 4096;
    // The music's worker reads its file by itself: the mix holds the music once it has queued it.
    const KAStreamingPlayer* music = KAAudioManager::sharedManager()->backgroundMusic()->audioSourcePlayer();
    // No music player counts as ready; a timeout only fails the expectation, and the mix is still
    // rendered.
    EXPECT_TRUE(waitUntil([music] { return music == nullptr || !music->isLoading(); }))
        << "the music is still loading";
    const std::vector<float> mix =
        KAAudioManager::sharedManager()->soundEngine()->openALContext()->render(kFrames);
    // Squares are summed in double so thousands of small samples keep their precision.
    double sum = 0.0;
    for (const float sample : mix) {
        sum += static_cast<double>(sample) * sample;
    }
    return mix.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(mix.size())));
}

// The observer captures this, which is why copies are deleted and the destructor clears it.
AudioLog::AudioLog() {
    KovraAudio::SimpleAudioEngine::setObserver(
        [this](const KovraAudio::AudioRequest& request) { _requests.push_back(request); });
}

// Setting an empty function stops the facade from calling into a destroyed log.
AudioLog::~AudioLog() {
    KovraAudio::SimpleAudioEngine::setObserver({});
}

// Counts requests whose kind and file string both match exactly; zero when none do.
int AudioLog::count(Kind kind, std::string_view file) const {
    return static_cast<int>(std::count_if(_requests.begin(), _requests.end(), [&](const auto& request) {
        return request.kind == kind && request.file == file;
    }));
}

// Counts every request of the kind, whatever its file.
int AudioLog::count(Kind kind) const {
    return static_cast<int>(std::count_if(_requests.begin(), _requests.end(),
                                          [&](const auto& request) { return request.kind == kind; }));
}

} // namespace kovra::test
