// KAAudioSession: the process's audio session — its category, whether it is active, and the
// interruptions that pause the music players.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace kovra {

inline constexpr const char* AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

// Told first when an interruption ends and last when one begins (the audio manager).
class KAAudioSessionDelegate {
public:
    virtual ~KAAudioSessionDelegate() = default;

    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

// Told of interruptions before the delegate when one begins and after it when one ends (the music
// players, which pause themselves as the system would).
class KAAudioSessionInterruptible {
public:
    virtual ~KAAudioSessionInterruptible() = default;

    virtual void sessionInterruptionBegan() = 0;
    virtual void sessionInterruptionEnded() = 0;
};

// Linux has no audio session service, so this one keeps what it is told and answers the way a
// quiet system would: no other audio is playing, the output route is the speaker, activation
// succeeds. Tests raise interruptions and change those answers. Any thread; callbacks run on the
// calling thread without the session's lock.
class KAAudioSession {
public:
    static KAAudioSession* sharedInstance();

    bool setCategory(const std::string& category);
    std::string category() const;
    // False while a test makes activations fail.
    bool setActive(bool active);
    bool isActive() const;
    bool isOtherAudioPlaying() const;
    // The output route's name; empty when there is no output.
    std::string currentRoute() const;

    void setDelegate(KAAudioSessionDelegate* delegate);
    KAAudioSessionDelegate* delegate() const;
    void addInterruptible(KAAudioSessionInterruptible* interruptible);
    void removeInterruptible(KAAudioSessionInterruptible* interruptible);

    // ---- What the system would do; tests drive these ----

    // Nothing happens for a second begin before the end, or an end without a begin.
    void beginInterruption();
    void endInterruption();
    bool isInterrupted() const;
    void setOtherAudioPlaying(bool playing);
    void setCurrentRoute(const std::string& route);
    // The next `count` activations fail.
    void failNextActivations(int count);
    // Back to the state of a fresh process; the delegate and the interruptibles stay.
    void reset();

private:
    KAAudioSession() = default;

    std::vector<KAAudioSessionInterruptible*> interruptibles() const;
    bool isRegistered(KAAudioSessionInterruptible* interruptible) const;

    mutable std::mutex _mutex; // guards everything below
    std::string _category = AVAudioSessionCategorySoloAmbient;
    std::string _route = "Speaker";
    bool _active = false;
    bool _otherAudioPlaying = false;
    bool _interrupted = false;
    int _failingActivations = 0;
    KAAudioSessionDelegate* _delegate = nullptr;               // not owned
    std::vector<KAAudioSessionInterruptible*> _interruptibles; // not owned
};

} // namespace kovra
