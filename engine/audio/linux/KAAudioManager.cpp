// The audio manager: session mode, background music, interruptions and the application's life.
#include "engine/audio/linux/KAAudioManager.h"

#include "engine/audio/linux/KANotificationCenter.h"
#include "engine/audio/linux/KASoundEngine.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace kovra {
namespace {

// Used when configure was never called; mode 2 picks solo ambient, or ambient without music when
// other audio is playing.
constexpr int kDefaultMode = 2;
// After the first failed activation, up to 10 more tries 500 ms apart, so a session that keeps
// refusing holds the calling thread for about 5 seconds.
constexpr int kActivationRetries = 10;
constexpr auto kActivationRetryPause = std::chrono::milliseconds(500);

// Guards the class state below; recursive, because an observer of "kKAN_AudioManagerInitialised"
// on the main thread runs inside sharedManager and may ask for the manager again.
std::recursive_mutex& classLock() {
    static std::recursive_mutex s_lock;
    return s_lock;
}

KAAudioManager* s_sharedManager = nullptr;
// 0, 1 or 2 as sharedManagerState reports it; nothing sets it back to 0.
int s_sharedManagerState = 0;
int s_configuredMode = kDefaultMode;
bool s_modeConfigured = false;
// The asynchronous initialiser's thread; joined by end() or, at exit, by its destructor.
std::jthread s_asynchInitialiser;

struct ModeSettings {
    const char* category;
    bool willPlayBackgroundMusic;
};

// otherAudioPlaying matters only for mode 2 and unknown modes; for example mode 7 with other audio
// playing gives ambient with no music.
ModeSettings settingsForMode(int mode, bool otherAudioPlaying) {
    switch (mode) {
    case 0:
        return {AVAudioSessionCategoryAmbient, false};
    case 1:
        return {AVAudioSessionCategorySoloAmbient, true};
    case 3:
        return {AVAudioSessionCategoryPlayback, true};
    case 4:
        return {AVAudioSessionCategoryPlayAndRecord, true};
    default:
        return otherAudioPlaying ? ModeSettings{AVAudioSessionCategoryAmbient, false}
                                 : ModeSettings{AVAudioSessionCategorySoloAmbient, true};
    }
}

// Runs on the initialiser's thread.
class KAAsynchInitialiser {
public:
    // sharedManager waits here for the class lock, which initAsynchronously still holds while it
    // starts this thread.
    void main() { KAAudioManager::sharedManager(); }
};

} // namespace

// ---- Class side ----

KAAudioManager* KAAudioManager::sharedManager() {
    // s_sharedManager is set before the notification is posted, so an observer that calls back in
    // on this thread gets the same manager.
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (s_sharedManager == nullptr) {
        s_sharedManager = new KAAudioManager(s_modeConfigured ? s_configuredMode : kDefaultMode);
        // A direct call moves the state from 0 straight to 2, and from then on initAsynchronously
        // does nothing.
        s_sharedManagerState = 2;
        KANotificationCenter::getInstance()->post(kKAN_AudioManagerInitialised);
    }
    return s_sharedManager;
}

int KAAudioManager::sharedManagerState() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    return s_sharedManagerState;
}

void KAAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    s_configuredMode = mode;
    s_modeConfigured = true;
}

void KAAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // Because the state never returns to 0, this runs at most once, so s_asynchInitialiser is
    // still empty when it is assigned.
    if (s_sharedManagerState != 0) {
        return;
    }
    s_sharedManagerState = 1;
    // configure takes the recursive lock again on this same thread.
    configure(mode);
    s_asynchInitialiser = std::jthread([] { KAAsynchInitialiser().main(); });
}

void KAAudioManager::end() {
    // Outside the lock: the initialiser takes it to make the manager.
    if (s_asynchInitialiser.joinable() && s_asynchInitialiser.get_id() != std::this_thread::get_id()) {
        // The id test stops a call made on the initialiser's own thread, such as an observer of
        // the initialised notification, from joining itself, which std::thread rejects as a
        // deadlock.
        s_asynchInitialiser.join();
    }
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // The state is left as it was, so a later sharedManager makes a fresh manager but
    // initAsynchronously stays inert.
    delete s_sharedManager;
    s_sharedManager = nullptr;
}

// ---- Making and ending ----

KAAudioManager::KAAudioManager(int mode) : _mode(mode) {
    // setMode below only touches the session, so it can run before the sound engine exists.
    KAAudioSession::sharedInstance()->setDelegate(this);
    setMode(mode);
    _soundEngine = new KASoundEngine();
    for (int channel = 0; channel < kChannelCount; ++channel) {
        // Every channel shares the engine's OpenAL context; only channel 0 gets true as its second
        // argument.
        _channels[channel] = std::make_unique<KALongAudioSource>(_soundEngine->openALContext(),
                                                                 channel == kBackgroundMusicChannel);
    }
    // Only the background-music channel reports its end to this manager here, which is what
    // cdAudioSourceDidFinishPlaying relies on.
    backgroundMusic()->setDelegate(this);
    // Observers are registered under this pointer, so the destructor's single removeObserver also
    // drops the application-event observers.
    KANotificationCenter::getInstance()->addObserver(this, kKAN_BadAlContext,
                                                     [this] { badAlContextHandler(); });
}

KAAudioManager::~KAAudioManager() {
    stopBackgroundMusic();
    KANotificationCenter::getInstance()->removeObserver(this);
    KAAudioSession* session = KAAudioSession::sharedInstance();
    // The delegate is cleared only if it is still this manager, so a delegate set later by other
    // code is kept.
    if (session->delegate() == this) {
        session->setDelegate(nullptr);
    }
    // The channels' players have sources on the sound engine's device: they go first.
    for (std::unique_ptr<KALongAudioSource>& channel : _channels) {
        channel.reset();
    }
    // Drops the manager's one reference to the engine, after the channels whose players use its
    // device.
    _soundEngine->release();
    audioSessionSetActive(false);
}

// ---- Mode and session ----

void KAAudioManager::setMode(int mode) {
    _mode = mode;
    // The category is pushed to the session on every call, including when
    // applicationDidBecomeActive restores it after a resign.
    const ModeSettings settings = settingsForMode(mode, isOtherAudioPlaying());
    _willPlayBackgroundMusic = settings.willPlayBackgroundMusic;
    _audioSessionCategory = settings.category;
    audioSessionSetCategory(_audioSessionCategory);
}

bool KAAudioManager::isOtherAudioPlaying() const {
    return KAAudioSession::sharedInstance()->isOtherAudioPlaying();
}

bool KAAudioManager::isDeviceMuted() const {
    // An empty route name counts as muted; the default "Speaker" does not.
    return KAAudioSession::sharedInstance()->currentRoute().empty();
}

bool KAAudioManager::audioSessionSetActive(bool active) {
    if (!KAAudioSession::sharedInstance()->setActive(active)) {
        return false;
    }
    // On failure the cached flag keeps its last successful value.
    _audioSessionActive = active;
    return true;
}

bool KAAudioManager::audioSessionSetCategory(const std::string& category) {
    return KAAudioSession::sharedInstance()->setCategory(category);
}

// ---- Channels and background music ----

KALongAudioSource* KAAudioManager::audioSourceForChannel(int channel) const {
    // Only channels 0 and 1 exist; -1 or 2 give null, and audioSourceLoad then loads nothing.
    if (channel < 0 || channel >= kChannelCount) {
        return nullptr;
    }
    return _channels[channel].get();
}

KALongAudioSource* KAAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    KALongAudioSource* source = audioSourceForChannel(channel);
    if (source != nullptr) {
        source->load(filePath);
    }
    return source;
}

void KAAudioManager::preloadBackgroundMusic(const std::string& filePath) {
    backgroundMusic()->load(filePath);
}

void KAAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    KALongAudioSource* music = backgroundMusic();
    music->load(filePath);
    // -1 loops until stopped, 0 plays once.
    music->setNumberOfLoops(loop ? -1 : 0);
    // The file is loaded even when music may not play.
    if (musicMayPlay()) {
        music->play();
    }
}

void KAAudioManager::stopBackgroundMusic() {
    backgroundMusic()->stop();
}

void KAAudioManager::pauseBackgroundMusic() {
    backgroundMusic()->pause();
}

void KAAudioManager::resumeBackgroundMusic() {
    // A stopped track is not paused, so it stays stopped.
    if (musicMayPlay() && backgroundMusic()->paused()) {
        backgroundMusic()->resume();
    }
}

void KAAudioManager::rewindBackgroundMusic() {
    backgroundMusic()->rewind();
}

bool KAAudioManager::isBackgroundMusicPlaying() const {
    return backgroundMusic()->isPlaying();
}

void KAAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener) {
    _backgroundMusicCompletionListener = std::move(listener);
}

void KAAudioManager::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    // The engine and each channel receive the switch only when it changes.
    _soundEngine->setMute(mute);
    for (std::unique_ptr<KALongAudioSource>& channel : _channels) {
        channel->setMute(mute);
    }
}

void KAAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (std::unique_ptr<KALongAudioSource>& channel : _channels) {
        channel->setEnabled(enabled);
    }
}

void KAAudioManager::cdAudioSourceDidFinishPlaying(KALongAudioSource*) {
    // The source argument is ignored; any source that has this manager as its delegate fires the
    // listener.
    if (_backgroundMusicCompletionListener) {
        _backgroundMusicCompletionListener();
    }
}

// ---- Interruptions ----

void KAAudioManager::beginInterruption() {
    audioSessionInterrupted();
}

void KAAudioManager::endInterruption() {
    audioSessionResumed();
}

void KAAudioManager::badAlContextHandler() {
    // Acts only while an interruption is open and no context is current; outside an interruption a
    // lost context is left alone.
    if (_interrupted && !OpenALDevice::anyContextCurrent()) {
        audioSessionResumed();
    }
}

void KAAudioManager::audioSessionInterrupted() {
    if (_interrupted) {
        return;
    }
    // A second begin before an end returns above without touching the session again.
    _interrupted = true;
    audioSessionSetActive(false);
    if (OpenALDevice::anyContextCurrent()) {
        // Whichever context is current is cleared, not only the engine's.
        OpenALDevice::clearCurrentContext();
    }
}

void KAAudioManager::audioSessionResumed() {
    if (!_interrupted) {
        return;
    }
    // The flag clears before activation is tried, so even if every try fails the manager counts as
    // resumed and a later end does not try again.
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    // For example, failNextActivations(3) fails the first call and two retries, and the third
    // retry succeeds after 1.5 seconds of waiting.
    for (int retry = 0; !active && retry < kActivationRetries; ++retry) {
        std::this_thread::sleep_for(kActivationRetryPause);
        active = audioSessionSetActive(true);
    }
    OpenALDevice* device = _soundEngine->openALContext();
    // The engine's context is made current even when activation never succeeded, but only if no
    // context is current.
    if (device != nullptr && !OpenALDevice::anyContextCurrent()) {
        device->makeCurrent();
    }
}

// ---- The application's life ----

void KAAudioManager::setResignBehavior(int behavior, bool autoHandle) {
    // Observers are added at most once; a later call with autoHandle false keeps them and only
    // changes the behaviour.
    if (autoHandle && !_isObservingAppEvents) {
        KANotificationCenter* center = KANotificationCenter::getInstance();
        center->addObserver(this, UIApplicationWillResignActiveNotification,
                            [this] { applicationWillResignActive(); });
        center->addObserver(this, UIApplicationDidBecomeActiveNotification,
                            [this] { applicationDidBecomeActive(); });
        center->addObserver(this, UIApplicationWillTerminateNotification,
                            [this] { applicationWillTerminate(); });
        _isObservingAppEvents = true;
    }
    _resignBehavior = behavior;
}

void KAAudioManager::applicationWillResignActive() {
    _resigned = true;
    // Ambient is set for every behaviour, including 0; setMode restores the mode's category on
    // becoming active.
    audioSessionSetCategory(AVAudioSessionCategoryAmbient);
    if (_resignBehavior != kResignBehaviorStopAndResume && _resignBehavior != kResignBehaviorStop) {
        return;
    }
    for (std::unique_ptr<KALongAudioSource>& channel : _channels) {
        if (_resignBehavior == kResignBehaviorStopAndResume) {
            const bool playing = channel->isPlaying();
            // Every channel's mark is rewritten, so one that is not playing loses any earlier
            // mark; only playing channels get a location.
            channel->setSystemPaused(playing);
            if (playing) {
                channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
            }
        }
        // Behaviours 1 and 2 both stop every channel.
        channel->stop();
    }
}

void KAAudioManager::applicationDidBecomeActive() {
    if (!_resigned) {
        return;
    }
    _resigned = false;
    // Re-applying the mode also re-reads whether other audio is playing, which can change whether
    // music may play.
    setMode(_mode);
    // If the mode now forbids music, say mode 0 or mode 2 with other audio playing, the channels
    // stay stopped and keep their marks.
    if (_resignBehavior != kResignBehaviorStopAndResume || !_willPlayBackgroundMusic) {
        return;
    }
    // A stopped channel keeps its position, so playing it goes on from where it was marked.
    for (std::unique_ptr<KALongAudioSource>& channel : _channels) {
        if (channel->systemPaused()) {
            // The mark is cleared before play, so a later resign marks the channel afresh.
            channel->setSystemPaused(false);
            channel->play();
        }
    }
}

void KAAudioManager::applicationWillTerminate() {
    // Only channel 0 is stopped; the other channel is left as it is.
    stopBackgroundMusic();
}

} // namespace kovra
