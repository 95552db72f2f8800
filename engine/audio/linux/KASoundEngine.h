// KASoundEngine: short sounds played through OpenAL from a table of buffers addressed by sound id,
// on a fixed pool of sources shared out in source groups.
#pragma once

#include "engine/audio/linux/KAAsynchBufferLoader.h"
#include "engine/audio/linux/KAAudioProtocols.h"
#include "engine/audio/linux/OpenALDevice.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kovra {

class KASoundSource;

// Returned by play instead of a source name: nothing may play (engine disabled or not
// functioning, buffer not loaded, group silenced).
constexpr unsigned int KA_SOUND_SILENCED = 0xFEEDBAB;
// Returned by play instead of a source name: no source of the group is free, or it failed to start.
constexpr unsigned int KA_SOURCE_UNAVAILABLE = 0xFEEDFAC;

// Owns its OpenAL device and context, up to 32 sources and the buffer table. A play takes the next
// free source of its group round robin, so in an interruptible group a playing sound is cut off
// once every other source of the group has been used since. Failures show in return values and
// lastErrorCode(); only refused calls and files that fail to load are logged. Main thread, except
// loads, which may also come from the asynchronous loader's thread.
class KASoundEngine : public Ref, public KAAudioInterruptProtocol {
public:
    // Hands on a notification name ("kKAN_BadAlContext", "kKAN_AsynchLoadComplete"); called on
    // the thread that posts.
    using NotificationPoster = std::function<void(const char* name)>;

    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBufferTotal = 64;
    // Sound ids stay below this, so that a stray id cannot grow the table without bound.
    static constexpr int kMaxBufferTotal = 1 << 16;

    // Takes effect when the next engine is made; has no effect where OpenAL lacks the extension.
    static void setMixerSampleRate(float sampleRate);
    static float mixerSampleRate();
    // The opener the next default-made engine uses; an empty one restores the default device.
    static void setDeviceOpener(OpenALDeviceOpener opener);

    // Opens its device through the class's opener. A device or context that cannot be made leaves
    // the engine not functioning for good: plays are silenced, loads fail.
    KASoundEngine();
    explicit KASoundEngine(const OpenALDeviceOpener& opener);
    // Stops everything, deletes its sources and buffers, then destroys its own context and device.
    ~KASoundEngine() override;

    // ---- Settings ----

    // While muted, the gain that unmuting restores.
    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    // Disabling stops every sound; a disabled engine silences every play.
    void setEnabled(bool enabled) override;
    // Its device and context; null when the engine is not functioning.
    OpenALDevice* openALContext() const { return _device.get(); }
    // Without a poster, notifications go to the KANotificationCenter.
    void setNotificationPoster(NotificationPoster poster);

    int lastErrorCode() const { return _lastErrorCode; }
    bool functioning() const { return _functioning; }
    // Whether a source's gain reads back as set (0.7).
    bool getGainWorks() const { return _getGainWorks; }
    int sourceTotal() const { return _sourceTotal; }
    uint64_t sourceGroupTotal() const { return _sourceGroups.size(); }
    float asynchLoadProgress() const { return _asynchLoadProgress; }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress = progress; }

    // ---- Buffers ----

    // Decodes the file (a relative path is taken under the asset root) into the sound id's buffer.
    bool loadBuffer(int soundId, const std::string& filePath);
    // Copies PCM into the sound id's buffer, growing the table in steps of 16 to reach the id and
    // unloading what the id held. Null data marks the buffer failed.
    bool loadBufferFromData(int soundId, const void* soundData, int format, int size, int frequency);
    // Stops the sources playing the buffer and leaves the id empty but valid.
    bool unloadBuffer(int soundId);
    // Loads the requests in order on a thread of the engine's own; see KAAsynchBufferLoader.
    void loadBuffersAsynchronously(std::vector<KABufferLoadRequest> loadRequests);
    // The id lies in the table and its buffer is loaded.
    bool validateBufferId(int soundId) const;
    // -1 (-1.0) for an id that does not validate.
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    // How many sound ids the table holds (64, then grown in steps of 16).
    int bufferTotal() const;

    // ---- Playing ----

    // The OpenAL source name playing the sound, or a reserved result. Pan is the source's x
    // position, the listener being at the origin; pitch and gain go to OpenAL as they are.
    unsigned int playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(unsigned int sourceId);
    void pauseSound(unsigned int sourceId);
    // Only a paused source plays again.
    void resumeSound(unsigned int sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    // A source of the group kept for the caller, bound to the sound, autoreleased; null when none
    // is free or the buffer cannot be attached. No play chooses the source while the object lives.
    KASoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    // ---- Source groups ----

    // Replaces the groups; sources are handed out in order. A value that is not a number counts as
    // 0. Sizes that are negative or add up to more than sourceTotal() are refused (false, logged).
    bool defineSourceGroups(const ValueVector& sourceGroupDefinitions);
    bool defineSourceGroups(const int* sourceGroupDefinitions, int total);
    // A non-interruptible group never takes over a source that is playing.
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // Kept as the engine has always had it: true SILENCES the group (and stops its sources), false
    // lets it play again; sourceGroupEnabled returns that stored flag. A fresh group holds false.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;
    void stopSourceGroup(int sourceGroupId);

private:
    friend class KASoundSource;
    friend class KAAsynchBufferLoader;

    struct BufferRecord {
        unsigned int bufferName = 0;
        int state = 0; // 0 empty, 1 loaded, 2 failed
        int format = 0;
        int size = 0;
        int frequency = 0;
    };
    struct SourceRecord {
        unsigned int sourceName = 0;
        unsigned int attachedBuffer = 0;
        KASoundSource* lockedBy = nullptr; // the live sound source that keeps it
    };
    struct SourceGroup {
        int startIndex = 0;
        int currentIndex = 0;
        int total = 0;
        bool silenced = false;
        bool nonInterruptible = false;
        std::vector<int32_t> statuses; // source index << 1, bit 0 = locked
    };

    bool setUpOpenAL(const OpenALDeviceOpener& opener);
    void createSources();
    void createBuffers(int first, int last);
    void resizeBuffers(int increment);
    void setUpSourceGroups(const std::vector<int>& sizes);
    bool validGroup(int sourceGroupId) const;
    int getSourceIndexForSourceGroup(int sourceGroupId);
    bool unloadBufferLocked(int soundId);
    void detachBufferFromSources(unsigned int bufferName);
    void post(const char* name);
    void postBadContextIfLost();

    // Called by KASoundSource.
    bool soundSourceAttachToBuffer(KASoundSource* soundSource, int soundId);
    void soundSourcePreRelease(KASoundSource* soundSource);
    void lockSource(int sourceIndex, KASoundSource* soundSource);
    void setSourceLockBit(int sourceIndex, bool locked);

    std::unique_ptr<OpenALDevice> _device;
    // Guards the buffer table, what the sources have attached and the groups' search state.
    mutable std::recursive_mutex _mutexBufferLoad;
    std::vector<BufferRecord> _buffers;
    std::vector<SourceRecord> _sources; // the first _sourceTotal were created
    int _sourceTotal = 0;
    std::vector<SourceGroup> _sourceGroups;
    float _preMuteGain = 1.0f;
    bool _mute = false;
    bool _enabled = false;
    bool _functioning = false;
    bool _getGainWorks = false;
    std::atomic<int> _lastErrorCode{0};
    std::atomic<float> _asynchLoadProgress{0.0f};
    std::mutex _asynchLock; // guards the loader threads and the poster
    std::vector<std::thread> _loaderThreads;
    NotificationPoster _poster;
};

} // namespace kovra
