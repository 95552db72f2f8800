// KAStreamingPlayer: the audio player for long music tracks — one OpenAL source fed from a sound
// file, a few buffers ahead, by the device's music and decoding threads.
#pragma once

#include "engine/audio/linux/KAAudioSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kovra {

class KAStreamingPlayer;
class OpenALDevice;
class SoundSource;

// Told on the main thread.
class KAStreamingPlayerDelegate {
public:
    virtual ~KAStreamingPlayerDelegate() = default;

    // The track ended after its last loop; the player is back at the start and not playing.
    virtual void audioPlayerDidFinishPlaying(KAStreamingPlayer* player, bool successfully) = 0;
    // An interruption paused the player while it played.
    virtual void audioPlayerBeginInterruption(KAStreamingPlayer* player) = 0;
    // The interruption that paused the player ended; the player stays paused until told to play.
    virtual void audioPlayerEndInterruption(KAStreamingPlayer* player) = 0;
};

// Streams any kind the engine reads (SoundFile.h, the effects' opener too) from the file through its
// decoder into 16-bit buffers queued on a source of the music's context on the sound engine's device
// (OpenALDevice.h), so that music neither follows the effects' master gain nor waits for the frame
// loop. The player holds the open file, its decoder and four buffers of 8192 frames (128 KiB in
// stereo), whatever the file's length; nothing caps the file's size but its format's own.
//
// Who does what. The caller's thread opens the file (which reads nothing: a missing file, a folder or
// a FIFO leaves an empty player at once) and hands every call over without waiting: play, pause,
// stop, volume, position, loops, the player's start and end. The device's music thread
// (MusicSourceThread.h) alone makes OpenAL calls on the player's source and buffers: it applies the
// calls in order, queues what was decoded, restarts the source after an underrun, tells the end of
// the track, and publishes what the caller reads (open, loading, playing, position, duration).
// Until it has applied a play, pause, stop or position, the caller reads back what it asked; volume
// and loops are the caller's own. A decoding job on MusicDecodePool's threads (MusicDecoding.h)
// reads and decodes the file: it judges it, reaches each position asked for and decodes buffers
// ahead of play, counting the loops. Nothing waits for the job.
//
// Loading. Until the job has judged the file and filled the queue from its position (and the music
// thread has applied what was asked), the player is loading: it reports itself open, not playing
// unless play was asked, a duration of 0 and the position asked for; a play asked meanwhile starts
// once the file is judged.
//
// Failure and truncation. A file that cannot be opened or played leaves, once found so, an empty
// player on which every call does nothing (logged once); so does a device that closed, or one with no
// music output. A file cut short plays for what it really holds, which its duration tells (logged
// once), and so does, unlogged, a stream whose length is an estimate or unknown
// (SoundFileTruncation.h); a file found cut or broken while it plays says so in one line and plays
// what it has (a file that stops reading while it is judged is one that cannot be opened).
//
// The end. The player's end hands the deletion of its source and buffers to the music thread and has
// every read and seek of its file fail at once, so that the job stops at the end of the library call
// it is in, never holding a decoding thread past it.
//
// Transport. Stop keeps the position, as pause does; the next play goes on from there. The
// session's interruptions pause a playing player. Main thread.
class KAStreamingPlayer : public KAAudioSessionInterruptible {
public:
    // Opens the file and hands the player over to the device's music thread, which makes the OpenAL
    // objects and starts the decoding job; nothing plays yet.
    KAStreamingPlayer(const std::string& path, OpenALDevice* device);
    // As above, from a source already open, named `path` in the log.
    KAStreamingPlayer(std::unique_ptr<SoundSource> file, const std::string& path, OpenALDevice* device);
    // Has the file's reads fail and hands the deletion of the source and buffers to the music
    // thread, waiting for neither.
    ~KAStreamingPlayer() override;
    KAStreamingPlayer(const KAStreamingPlayer&) = delete;
    KAStreamingPlayer& operator=(const KAStreamingPlayer&) = delete;

    // False for an empty player, and once the file is found not to play.
    bool isOpen() const;
    // True while the job opens the file, or reaches a position and fills the queue from it; a player
    // not loading plays at once.
    bool isLoading() const;
    const std::string& path() const { return _path; }

    // The job fills the queue ahead of play by itself; false for an empty player.
    bool prepareToPlay();
    // Goes on from a pause or from where the track stopped; a finished track starts over.
    bool play();
    void pause();
    // Like pause, but the queue is dropped; the position is kept.
    void stop();
    bool isPlaying() const;

    // Seconds from the start of the track; a change while playing goes on playing from there.
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;
    // 0 to 1.
    float volume() const;
    void setVolume(float volume);
    // -1 plays forever, 0 once, n plays n + 1 times.
    int64_t numberOfLoops() const;
    void setNumberOfLoops(int64_t loops);

    void setDelegate(KAStreamingPlayerDelegate* delegate) { _delegate = delegate; }

    // For tests: called on every refill of the queue, between taking the played buffers off the
    // source and queuing a fresh one, on the music thread: a test renders there to have the source
    // run dry at that moment. Waits for the music thread to take it: once it is set back to null, no
    // hook set before runs again. Until then it runs after the player's end too (which waits for
    // nothing), while the music thread has not applied that end: a test sets it back first.
    void setRefillHook(std::function<void()> hook);

    void sessionInterruptionBegan() override;
    void sessionInterruptionEnded() override;

private:
    struct Stream;    // the decoding half, the music thread's half and what it publishes
    struct Published; // what the music thread last published

    // The file as it was opened, and why there is none when it could not be, for the log.
    struct Opened {
        std::unique_ptr<SoundSource> file;
        std::string failure;
    };
    static Opened open(const std::string& path);
    KAStreamingPlayer(Opened opened, const std::string& path, OpenALDevice* device);

    // A call the caller made, until the music thread has applied it.
    template <class Value> struct Asked {
        Value value{};
        uint64_t call = 0; // 0: none since the player was made
    };

    Published published() const;
    // Hands the call over to the music thread, to run there on the stream; the call's number.
    template <class Work> uint64_t handOver(Work work);
    void finishedPlaying();

    std::string _path;
    std::shared_ptr<Stream> _stream;                // null for an empty player; shared with the threads
    std::shared_ptr<KAStreamingPlayer*> _alive;     // lets work queued for the main thread outlive us
    KAStreamingPlayerDelegate* _delegate = nullptr; // not owned
    bool _interrupted = false;                      // paused by the session

    // The caller's side: what it set, and what it asked last, read back until applied.
    uint64_t _handedOver = 0; // calls handed to the music thread
    Asked<bool> _playingAsked;
    Asked<double> _timeAsked;
    float _volume = 1.0f;
    int64_t _loops = 0;
};

} // namespace kovra
