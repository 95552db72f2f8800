// The sound engine: OpenAL set-up and teardown, the buffer table, sources and source groups, playing.
#include "engine/audio/linux/KASoundEngine.h"

#include "engine/audio/linux/KANotificationCenter.h"
#include "engine/audio/linux/KASoundSource.h"
#include "engine/audio/linux/KAUtilities.h"
#include "engine/audio/linux/SoundFileLoader.h"
#include "engine/core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace kovra {
namespace {

// Slot states in BufferRecord.state: empty holds a generated buffer name with no data, failed
// marks a failed generation or upload, and only loaded slots pass validateBufferId.
enum BufferState { kBufferEmpty = 0, kBufferLoaded = 1, kBufferFailed = 2 };

// The buffer table grows in whole multiples of this; see loadBufferFromData.
constexpr int kBufferGrowthStep = 16;
// Returned by source selection when no source fits; never a valid index.
constexpr int kNoSource = -1;
constexpr float kDefaultMixerSampleRate = 44100.0f;
// Written to a source and read back in the constructor; _getGainWorks is true only if the read
// returns exactly this value.
constexpr float kGainProbe = 0.7f;

// ---- Class-level settings ----

struct ClassSettings {
    // Guards both settings, which all engines in the process share.
    std::mutex lock;
    float mixerSampleRate = kDefaultMixerSampleRate;
    OpenALDeviceOpener deviceOpener;
};

ClassSettings& classSettings() {
    // Allocated on first use and never deleted.
    static ClassSettings* const s_settings = new ClassSettings();
    return *s_settings;
}

OpenALDeviceOpener classDeviceOpener() {
    ClassSettings& settings = classSettings();
    std::lock_guard<std::mutex> lock(settings.lock);
    // A copy is returned so the opener can be called after the lock is released.
    return settings.deviceOpener;
}

// The mixer-rate extension of some OpenAL implementations; looked up once, null where it is missing.
using MixerOutputRateFunction = ALvoid (*)(const ALdouble);

MixerOutputRateFunction mixerOutputRateFunction() {
    static const auto s_function =
        reinterpret_cast<MixerOutputRateFunction>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    return s_function;
}

bool isSourcePlaying(ALuint source) {
    ALint state = 0;
    // Paused, stopped and initial sources all count as not playing.
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Seconds per byte times the frequency: bytes per frame taken back out of the size.
float durationFactor(int format) {
    // Example: stereo 16-bit has 4 bytes per frame, so 176400 bytes at 44100 Hz give 0.25 × 176400
    // / 44100 = 1 second. An unknown format yields a duration of 0.
    switch (format) {
    case AL_FORMAT_MONO8:
        return 1.0f;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8:
        return 0.5f;
    case AL_FORMAT_STEREO16:
        return 0.25f;
    default:
        return 0.0f;
    }
}

int sourceGroupSize(const Value& definition) {
    // Numeric and boolean entries give their integer value; any other type gives a group of 0
    // sources.
    switch (definition.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN:
        return definition.asInt();
    default:
        return 0;
    }
}

} // namespace

// ---- Class settings ----

void KASoundEngine::setMixerSampleRate(float sampleRate) {
    ClassSettings& settings = classSettings();
    std::lock_guard<std::mutex> lock(settings.lock);
    // Takes effect only when an engine is made, since setUpOpenAL applies it there.
    settings.mixerSampleRate = sampleRate;
}

float KASoundEngine::mixerSampleRate() {
    ClassSettings& settings = classSettings();
    std::lock_guard<std::mutex> lock(settings.lock);
    return settings.mixerSampleRate;
}

void KASoundEngine::setDeviceOpener(OpenALDeviceOpener opener) {
    ClassSettings& settings = classSettings();
    std::lock_guard<std::mutex> lock(settings.lock);
    // Used by engines made afterwards through the default constructor.
    settings.deviceOpener = std::move(opener);
}

// ---- Creation and teardown ----

KASoundEngine::KASoundEngine() : KASoundEngine(classDeviceOpener()) {}

KASoundEngine::KASoundEngine(const OpenALDeviceOpener& opener) {
    // The table is sized before OpenAL is tried, so bufferTotal reports it even if set-up fails.
    _buffers.resize(kInitialBufferTotal);
    if (!setUpOpenAL(opener)) {
        // On failure the constructor returns before any group is made and before _functioning is
        // set true.
        return;
    }
    // One group holding every source that was created.
    setUpSourceGroups({_sourceTotal});
    _functioning = true;
    _preMuteGain = masterGain();
    _mute = false;
    _enabled = true;
    if (_sourceTotal > 0) {
        // Writing 0 first means a read of the probe value cannot be left over from an earlier
        // setting.
        const ALuint probe = _sources[0].sourceName;
        alSourcef(probe, AL_GAIN, 0.0f);
        alSourcef(probe, AL_GAIN, kGainProbe);
        float gain = 0.0f;
        alGetSourcef(probe, AL_GAIN, &gain);
        _getGainWorks = gain == kGainProbe;
    }
}

KASoundEngine::~KASoundEngine() {
    // Loader threads are joined first so none is still loading into the engine while it is torn
    // down.
    for (std::thread& loader : _loaderThreads) {
        loader.join();
    }
    for (SourceRecord& record : _sources) {
        // Sound sources still holding a source lose their engine pointer.
        if (record.lockedBy != nullptr) {
            record.lockedBy->_engine = nullptr;
        }
    }
    // Without a device no source or buffer was generated, so there is nothing to delete.
    if (!_device) {
        return;
    }
    // The sources and buffers live in the engine's own context; whatever context was current
    // before (another owner's, or none) is current again afterwards.
    ALCcontext* previous = alcGetCurrentContext();
    // Deletion acts on the current context's objects, so the engine's context is made current for
    // it.
    const bool ownWasCurrent = _device->isCurrent();
    _device->makeCurrent();
    stopAllSounds();
    for (int index = 0; index < _sourceTotal; ++index) {
        // The buffer is unbound before deletion; OpenAL refuses to delete a buffer still attached
        // to a source.
        alSourcei(_sources[index].sourceName, AL_BUFFER, 0);
        alDeleteSources(1, &_sources[index].sourceName);
    }
    for (BufferRecord& record : _buffers) {
        alDeleteBuffers(1, &record.bufferName);
    }
    // Errors raised by the teardown are cleared so they do not reach the next OpenAL caller.
    alGetError();
    if (!ownWasCurrent) {
        // If the engine's context was already current, nothing is restored.
        alcMakeContextCurrent(previous);
    }
    _device.reset();
}

bool KASoundEngine::setUpOpenAL(const OpenALDeviceOpener& opener) {
    {
        ClassSettings& settings = classSettings();
        std::lock_guard<std::mutex> lock(settings.lock);
        if (MixerOutputRateFunction setRate = mixerOutputRateFunction()) {
            // The rate is applied before the device opens, under the lock so it cannot change
            // meanwhile.
            setRate(settings.mixerSampleRate);
        }
    }
    _device = opener ? opener() : OpenALDevice::openDefault();
    // A device whose context cannot be made current is dropped, and set-up fails as if none had
    // opened.
    if (_device && !_device->makeCurrent()) {
        _device.reset();
    }
    if (!_device) {
        return false;
    }
    // Names for the slots sized in the constructor; the range is inclusive.
    createBuffers(0, kInitialBufferTotal - 1);
    createSources();
    // Leftover errors from set-up are cleared.
    alGetError();
    return true;
}

void KASoundEngine::createSources() {
    _sources.assign(kMaxSources, SourceRecord());
    _sourceTotal = 0;
    alGetError();
    // Sources are made one by one up to kMaxSources, and the first failure ends the loop. If the
    // 20th generation fails, _sourceTotal stays 19 and the later records hold no source.
    for (int index = 0; index < kMaxSources; ++index) {
        SourceRecord& record = _sources[index];
        alGenSources(1, &record.sourceName);
        if (alGetError() != AL_NO_ERROR) {
            return;
        }
        // Binding the null buffer tests the new source; a source that fails is deleted and not
        // counted.
        alSourcei(record.sourceName, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &record.sourceName);
            return;
        }
        _sourceTotal = index + 1;
    }
}

void KASoundEngine::createBuffers(int first, int last) {
    for (int index = first; index <= last; ++index) {
        BufferRecord& record = _buffers[index];
        alGenBuffers(1, &record.bufferName);
        // A failed generation keeps the slot, marked failed, so indices stay aligned with sound
        // ids.
        record.state = alGetError() == AL_NO_ERROR ? kBufferEmpty : kBufferFailed;
    }
}

void KASoundEngine::resizeBuffers(int increment) {
    // New slots are appended, and only they get buffer names.
    const int first = static_cast<int>(_buffers.size());
    _buffers.resize(_buffers.size() + increment);
    createBuffers(first, first + increment - 1);
}

// ---- Settings ----

float KASoundEngine::masterGain() const {
    if (_mute) {
        // While muted the listener sits at 0, so the gain it had before is reported.
        return _preMuteGain;
    }
    float gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void KASoundEngine::setMasterGain(float gain) {
    if (_mute) {
        // Stored for when mute is lifted; the listener stays at 0.
        _preMuteGain = gain;
        return;
    }
    alListenerf(AL_GAIN, gain);
}

void KASoundEngine::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    if (mute) {
        // The gain is read before the listener is zeroed, while _mute is still false, so the real
        // gain is kept.
        _preMuteGain = masterGain();
        alListenerf(AL_GAIN, 0.0f);
        _mute = true;
        return;
    }
    // The flag is cleared first so setMasterGain writes the listener instead of only storing the
    // value.
    _mute = false;
    setMasterGain(_preMuteGain);
}

void KASoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    if (!enabled) {
        // Disabling stops every source. Enabling restarts nothing, and playSound refuses while
        // disabled.
        stopAllSounds();
    }
}

// ---- Buffers ----

bool KASoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string fullPath = KAUtilities::fullPathFromRelativePath(filePath);
    // An empty path is refused without touching the table.
    if (fullPath.empty()) {
        return false;
    }
    const std::optional<KAAudioData> pcm = KAGetOpenALAudioData(fullPath);
    if (!pcm) {
        // A file that cannot be decoded still goes through loadBufferFromData, which grows the
        // table if needed and marks the slot failed.
        return loadBufferFromData(soundId, nullptr, 0, 0, 0);
    }
    return loadBufferFromData(soundId, pcm->bytes.data(), pcm->format, static_cast<int>(pcm->bytes.size()),
                              pcm->frequency);
}

bool KASoundEngine::loadBufferFromData(int soundId, const void* soundData, int format, int size,
                                       int frequency) {
    // Held through the whole upload. The mutex is recursive because methods that hold it call
    // others that lock it again, such as validateBufferId.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!_functioning || soundId < 0) {
        return false;
    }
    if (soundId >= kMaxBufferTotal) {
        log("KASoundEngine: sound id %d refused, ids stay below %d", soundId, kMaxBufferTotal);
        return false;
    }
    const int bufferTotal = static_cast<int>(_buffers.size());
    if (soundId >= bufferTotal) {
        // Growth rounds the shortfall up to a multiple of 16. With 32 slots and soundId 34 the
        // shortfall is 3, so 16 slots are added and slots 32 to 47 get names.
        const int shortfall = soundId + 1 - bufferTotal;
        resizeBuffers((shortfall + kBufferGrowthStep - 1) / kBufferGrowthStep * kBufferGrowthStep);
    }
    BufferRecord& record = _buffers[soundId];
    if (soundData == nullptr) {
        // Null data marks the slot failed after the table has grown.
        record.state = kBufferFailed;
        return false;
    }
    // A slot that is loaded or failed is reset to a fresh, empty buffer name before the upload; if
    // that reset fails, the load fails too.
    if (record.state != kBufferEmpty && !unloadBufferLocked(soundId)) {
        return false;
    }
    alGetError();
    alBufferData(record.bufferName, format, soundData, size, frequency);
    // The error stays in _lastErrorCode after the call.
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        record.state = kBufferFailed;
        return false;
    }
    // Format, size and frequency feed the size, frequency and duration queries.
    record.format = format;
    record.size = size;
    record.frequency = frequency;
    record.state = kBufferLoaded;
    return true;
}

bool KASoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return unloadBufferLocked(soundId);
}

bool KASoundEngine::unloadBufferLocked(int soundId) {
    // Ids outside the table fail; the caller already holds _mutexBufferLoad.
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) {
        return false;
    }
    BufferRecord& record = _buffers[soundId];
    // Sources still bound to the buffer are stopped and unbound first, because OpenAL will not
    // delete a buffer in use.
    detachBufferFromSources(record.bufferName);
    alGetError();
    alDeleteBuffers(1, &record.bufferName);
    if (alGetError() != AL_NO_ERROR) {
        record.state = kBufferFailed;
        return false;
    }
    // A fresh name is generated so the slot can be loaded again under the same id.
    alGenBuffers(1, &record.bufferName);
    if (alGetError() != AL_NO_ERROR) {
        record.state = kBufferFailed;
        return false;
    }
    record.state = kBufferEmpty;
    return true;
}

void KASoundEngine::detachBufferFromSources(unsigned int bufferName) {
    // Name 0 is OpenAL's null buffer and is never detached.
    if (bufferName == 0) {
        return;
    }
    for (int index = 0; index < _sourceTotal; ++index) {
        SourceRecord& record = _sources[index];
        // Only sources whose recorded buffer matches are touched, and the record is cleared only
        // if the unbinding succeeds.
        if (record.attachedBuffer != bufferName) {
            continue;
        }
        alSourceStop(record.sourceName);
        alGetError();
        alSourcei(record.sourceName, AL_BUFFER, 0);
        if (alGetError() == AL_NO_ERROR) {
            record.attachedBuffer = 0;
        }
    }
}

void KASoundEngine::loadBuffersAsynchronously(std::vector<KABufferLoadRequest> loadRequests) {
    std::lock_guard<std::mutex> lock(_asynchLock);
    // Progress restarts at 0 for each batch.
    _asynchLoadProgress = 0.0f;
    // Each call starts its own thread; the loader takes the requests with it, and the thread is
    // kept until the destructor joins it.
    _loaderThreads.emplace_back(
        [loader = KAAsynchBufferLoader(std::move(loadRequests), this)]() mutable { loader.main(); });
}

bool KASoundEngine::validateBufferId(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // Only slots in the loaded state count; empty and failed slots are invalid.
    return soundId >= 0 && soundId < static_cast<int>(_buffers.size()) &&
           _buffers[soundId].state == kBufferLoaded;
}

int KASoundEngine::bufferSizeInBytes(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // Invalid or unloaded ids give -1.
    return validateBufferId(soundId) ? _buffers[soundId].size : -1;
}

int KASoundEngine::bufferFrequencyInHertz(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[soundId].frequency : -1;
}

float KASoundEngine::bufferDurationInSeconds(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validateBufferId(soundId)) {
        return -1.0f;
    }
    const BufferRecord& record = _buffers[soundId];
    // Example: 88200 bytes of mono 16-bit at 22050 Hz give 0.5 × 88200 / 22050 = 2 seconds.
    return durationFactor(record.format) * static_cast<float>(record.size) /
           static_cast<float>(record.frequency);
}

int KASoundEngine::bufferTotal() const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return static_cast<int>(_buffers.size());
}

// ---- Playing ----

unsigned int KASoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                                      bool loop) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // Disabled, non-functioning, invalid or silenced requests return KA_SOUND_SILENCED. No free
    // source, or a failed play, returns KA_SOURCE_UNAVAILABLE. Success returns the OpenAL source
    // name, which stopSound, pauseSound and resumeSound take.
    if (!_enabled || !_functioning || !validateBufferId(soundId) || !validGroup(sourceGroupId) ||
        _sourceGroups[sourceGroupId].silenced) {
        return KA_SOUND_SILENCED;
    }
    const int sourceIndex = getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == kNoSource) {
        return KA_SOURCE_UNAVAILABLE;
    }
    SourceRecord& record = _sources[sourceIndex];
    const ALuint source = record.sourceName;
    const ALuint bufferName = _buffers[soundId].bufferName;
    alGetError();
    // A playing source is stopped before its buffer changes; OpenAL rejects a buffer change on a
    // playing source.
    if (isSourcePlaying(source)) {
        alSourceStop(source);
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferName));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    // Pan is the source's x position.
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    // Errors from the set-up calls are discarded so that only the play's error decides the result.
    alGetError();
    alSourcePlay(source);
    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR) {
        // The buffer is recorded so that unloading it later can find and detach this source.
        record.attachedBuffer = bufferName;
        return source;
    }
    // A failed play with no current context is reported as kKAN_BadAlContext.
    postBadContextIfLost();
    return KA_SOURCE_UNAVAILABLE;
}

void KASoundEngine::stopSound(unsigned int sourceId) {
    if (!_functioning) {
        return;
    }
    // Takes the OpenAL source name returned by playSound, not a source index; errors are
    // discarded.
    alSourceStop(sourceId);
    alGetError();
}

void KASoundEngine::pauseSound(unsigned int sourceId) {
    if (!_functioning) {
        return;
    }
    alSourcePause(sourceId);
    alGetError();
}

void KASoundEngine::resumeSound(unsigned int sourceId) {
    if (!_functioning) {
        return;
    }
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only paused sources play again; stopped or playing ones are left alone.
    if (state == AL_PAUSED) {
        alSourcePlay(sourceId);
    }
    alGetError();
}

void KASoundEngine::stopAllSounds() {
    // Unlike stopSound, this ignores _functioning and covers the first _sourceTotal sources.
    for (int index = 0; index < _sourceTotal; ++index) {
        alSourceStop(_sources[index].sourceName);
    }
    alGetError();
}

void KASoundEngine::pauseAllSounds() {
    for (int index = 0; index < _sourceTotal; ++index) {
        // Goes through pauseSound, so nothing happens when the engine is not functioning.
        pauseSound(_sources[index].sourceName);
    }
}

void KASoundEngine::resumeAllSounds() {
    for (int index = 0; index < _sourceTotal; ++index) {
        resumeSound(_sources[index].sourceName);
    }
}

void KASoundEngine::setNotificationPoster(NotificationPoster poster) {
    std::lock_guard<std::mutex> lock(_asynchLock);
    // A poster, when set, replaces the notification bus for this engine's posts.
    _poster = std::move(poster);
}

void KASoundEngine::post(const char* name) {
    NotificationPoster poster;
    {
        std::lock_guard<std::mutex> lock(_asynchLock);
        // Copied under the lock and called outside it, so a poster that calls
        // setNotificationPoster does not block on the lock.
        poster = _poster;
    }
    if (poster) {
        poster(name);
        return;
    }
    KANotificationCenter::getInstance()->post(name);
}

void KASoundEngine::postBadContextIfLost() {
    if (!OpenALDevice::anyContextCurrent()) {
        post(kKAN_BadAlContext);
    }
}

// ---- Choosing sources ----

bool KASoundEngine::validGroup(int sourceGroupId) const {
    return sourceGroupId >= 0 && sourceGroupId < static_cast<int>(_sourceGroups.size());
}

int KASoundEngine::getSourceIndexForSourceGroup(int sourceGroupId) {
    if (!validGroup(sourceGroupId)) {
        return kNoSource;
    }
    SourceGroup& group = _sourceGroups[sourceGroupId];
    // A group of 0 sources never yields one.
    if (group.total <= 0) {
        return kNoSource;
    }
    // Guards against a start index that no longer fits the group.
    if (group.startIndex >= group.total) {
        group.startIndex = 0;
    }
    const auto next = [&group](int index) {
        return index + 1 == group.total ? 0 : index + 1;
    };
    // Slots are tried round-robin from startIndex: with 3 slots and startIndex 2, the order is 2,
    // 0, 1.
    group.currentIndex = group.startIndex;
    do {
        // Each status packs a source index and a lock bit: 7 is source 3 locked, and 6 is source 3
        // free.
        const int32_t status = group.statuses[group.currentIndex];
        const int candidate = status >> 1;
        const bool locked = (status & 1) != 0;
        // Locked slots are skipped. In a non-interruptible group playing sources are skipped too,
        // while other groups may hand out a playing source, which playSound or attaching then
        // stops.
        if (!locked && (!group.nonInterruptible || !isSourcePlaying(_sources[candidate].sourceName))) {
            // The next search starts after the chosen slot, which spreads use over the group.
            group.startIndex = next(group.currentIndex);
            return candidate;
        }
        group.currentIndex = next(group.currentIndex);
    } while (group.currentIndex != group.startIndex);
    // Every slot has been checked once with no match.
    return kNoSource;
}

// ---- Sound sources ----

KASoundSource* KASoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!_functioning) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    const int sourceIndex = getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == kNoSource) {
        return nullptr;
    }
    // The new sound source holds the source by name and index. The slot is locked before attaching
    // so no other search can take it.
    auto* soundSource = new KASoundSource(this, _sources[sourceIndex].sourceName, sourceIndex);
    lockSource(sourceIndex, soundSource);
    if (!soundSourceAttachToBuffer(soundSource, soundId)) {
        // On a failed attach the sound source is released at once.
        soundSource->release();
        return nullptr;
    }
    // The source may carry an earlier sound's settings, so pitch, pan, gain and looping are reset.
    soundSource->setPitch(1.0f);
    soundSource->setPan(0.0f);
    soundSource->setGain(1.0f);
    soundSource->setLooping(false);
    // Handed back autoreleased, with the slot locked until soundSourcePreRelease.
    soundSource->autorelease();
    return soundSource;
}

bool KASoundEngine::soundSourceAttachToBuffer(KASoundSource* soundSource, int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // Only the id's range is checked, not its state, so an empty or failed slot's buffer name can
    // be bound.
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) {
        return false;
    }
    const ALuint source = soundSource->_sourceId;
    const ALuint bufferName = _buffers[soundId].bufferName;
    alGetError();
    if (isSourcePlaying(source)) {
        alSourceStop(source);
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferName));
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        return false;
    }
    // Records the binding for later detaching, and tells the sound source which sound it holds.
    _sources[soundSource->_sourceIndex].attachedBuffer = bufferName;
    soundSource->_soundId = soundId;
    return true;
}

void KASoundEngine::lockSource(int sourceIndex, KASoundSource* soundSource) {
    // The owner pointer and the group lock bit are set together; soundSourcePreRelease clears
    // both.
    _sources[sourceIndex].lockedBy = soundSource;
    setSourceLockBit(sourceIndex, true);
}

void KASoundEngine::soundSourcePreRelease(KASoundSource* soundSource) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    _sources[soundSource->_sourceIndex].lockedBy = nullptr;
    setSourceLockBit(soundSource->_sourceIndex, false);
}

void KASoundEngine::setSourceLockBit(int sourceIndex, bool locked) {
    // Groups cover disjoint ranges, so the first match is the only one; a source in no group
    // changes nothing.
    for (SourceGroup& group : _sourceGroups) {
        for (int32_t& status : group.statuses) {
            if (status >> 1 == sourceIndex) {
                status = (sourceIndex << 1) | (locked ? 1 : 0);
                return;
            }
        }
    }
}

// ---- Source groups ----

bool KASoundEngine::defineSourceGroups(const ValueVector& sourceGroupDefinitions) {
    std::vector<int> sizes;
    sizes.reserve(sourceGroupDefinitions.size());
    for (const Value& definition : sourceGroupDefinitions) {
        // Each entry becomes a size through sourceGroupSize.
        sizes.push_back(sourceGroupSize(definition));
    }
    return defineSourceGroups(sizes.data(), static_cast<int>(sizes.size()));
}

bool KASoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, int total) {
    // A null list is allowed only with a total of 0, which leaves no groups.
    if (total < 0 || (total > 0 && sourceGroupDefinitions == nullptr)) {
        log("KASoundEngine: source groups refused, no sizes given");
        return false;
    }
    const std::vector<int> sizes(sourceGroupDefinitions, sourceGroupDefinitions + total);
    // Summed in 64 bits so large sizes cannot wrap before the check against _sourceTotal.
    int64_t sum = 0;
    for (int size : sizes) {
        if (size < 0) {
            log("KASoundEngine: source groups refused, a size of %d", size);
            return false;
        }
        sum += size;
    }
    // Using fewer sources than exist is allowed; the rest belong to no group and are never handed
    // out.
    if (sum > _sourceTotal) {
        log("KASoundEngine: source groups of %lld sources refused, there are %d", static_cast<long long>(sum),
            _sourceTotal);
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!_sourceGroups.empty()) {
        // Sounds are stopped only when some groups already exist.
        stopAllSounds();
    }
    setUpSourceGroups(sizes);
    return true;
}

void KASoundEngine::setUpSourceGroups(const std::vector<int>& sizes) {
    _sourceGroups.assign(sizes.size(), SourceGroup());
    // Groups take consecutive ranges of sources in order: sizes {2, 3} give group 0 sources 0 and
    // 1, and group 1 sources 2 to 4.
    int firstSource = 0;
    for (std::size_t groupIndex = 0; groupIndex < sizes.size(); ++groupIndex) {
        SourceGroup& group = _sourceGroups[groupIndex];
        group.total = sizes[groupIndex];
        group.statuses.resize(group.total);
        for (int slot = 0; slot < group.total; ++slot) {
            // A source kept by a live sound source stays kept across the new groups.
            const int sourceIndex = firstSource + slot;
            group.statuses[slot] = (sourceIndex << 1) | (_sources[sourceIndex].lockedBy != nullptr ? 1 : 0);
        }
        firstSource += group.total;
    }
}

void KASoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (validGroup(sourceGroupId)) {
        // Non-interruptible groups never hand out a playing source.
        _sourceGroups[sourceGroupId].nonInterruptible = isNonInterruptible;
    }
}

void KASoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (!validGroup(sourceGroupId)) {
        return;
    }
    _sourceGroups[sourceGroupId].silenced = enabled;
    if (enabled) {
        stopSourceGroup(sourceGroupId);
    }
}

bool KASoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    return validGroup(sourceGroupId) && _sourceGroups[sourceGroupId].silenced;
}

void KASoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!_functioning || !validGroup(sourceGroupId)) {
        return;
    }
    for (int32_t status : _sourceGroups[sourceGroupId].statuses) {
        // Every source of the group stops, including those held by sound sources.
        alSourceStop(_sources[status >> 1].sourceName);
    }
    alGetError();
}

} // namespace kovra
