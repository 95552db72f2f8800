// The streaming music player: a decoding job fills buffers of PCM from the file, which the device's
// music thread queues on the player's source.
#include "engine/audio/linux/KAStreamingPlayer.h"

#include "engine/audio/linux/KANotificationCenter.h"
#include "engine/audio/linux/MusicDecodePool.h"
#include "engine/audio/linux/MusicReader.h"
#include "engine/audio/linux/MusicSource.h"
#include "engine/audio/linux/MusicSourceThread.h"
#include "engine/audio/linux/OpenALDevice.h"
#include "engine/core/Log.h"
#include "engine/math/Saturate.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kovra {

// ---- Stream ----

// What the player, its decoding job and the music thread share. The reader is the job's alone (one
// job of a stream at a time); the source the music thread's alone; the rest is under the lock.
struct KAStreamingPlayer::Stream : MusicSourceThread::Client, std::enable_shared_from_this<Stream> {
    enum class Phase { Opening, Open, Failed };

    // Frames decoded, waiting for the music thread to queue them.
    struct Block {
        int64_t startFrame;
        int64_t frames;
        std::vector<short> pcm;
    };

    Stream(std::unique_ptr<SoundSource> file, const std::string& path,
           std::shared_ptr<MusicSourceThread> musicThread, std::weak_ptr<KAStreamingPlayer*> player)
        : reader(std::move(file), path, ended), path(path), thread(std::move(musicThread)),
          alive(std::move(player)) {}

    // On the music thread.
    bool make() override;
    bool serve() override;
    void release() override;

    // On the music thread, with the lock held.
    void queueDecoded();
    void queueBlock(Block& block);
    bool finishes();
    void flush(int64_t toFrame);

    // With the lock held.
    bool isLoading() const;
    bool hasDecodingToDo() const;
    void scheduleDecoding();

    // The decoding job's step, on a pool thread; true while it has more to do.
    bool decodeStep();
    void open(std::unique_lock<std::mutex>& lock);
    void reachSeekTarget(std::unique_lock<std::mutex>& lock);
    void decodeBuffer(std::unique_lock<std::mutex>& lock);
    MusicReader::Wanted wantedUntilFlushed(uint64_t flushed) const;

    void tellFinished() const;

    std::atomic<bool> ended{false}; // set by the player's end, or the device's: decoding stops
    MusicReader reader;
    std::string path;
    std::shared_ptr<MusicSourceThread> thread;
    std::weak_ptr<KAStreamingPlayer*> alive; // told the track finished, on the main thread

    std::mutex mutex; // guards everything below
    Phase phase = Phase::Opening;
    bool released = false;  // the OpenAL objects are gone: every call does nothing
    bool jobQueued = false; // a decoding job is in the pool's line, or at work
    int channels = 0;
    int sampleRate = 0;
    int64_t lengthFrames = 0; // the declared length, or what decodes when the declared end does not
    int64_t readFrame = 0;    // the decoder's position
    int64_t fileFrames = -1;  // the frames really there, once the end has been read
    bool decoderDone = false;
    bool breakLogged = false;
    std::optional<int64_t> seekTarget; // a position the decoder has still to reach
    double openingSeek = 0.0;          // a position asked for before the rate was known, in seconds
    // Moves on with every flush: what was decoded before is dropped. Read by the job between reads.
    std::atomic<uint64_t> generation{0};

    MusicSource source;
    std::deque<Block> decoded;
    std::vector<std::vector<short>> spare; // blocks' samples, used again
    std::function<void()> refillHook;

    bool playing = false;
    int64_t restFrame = 0; // where an empty queue starts again
    int64_t numberOfLoops = 0;
    int64_t loopsLeft = 0;
    uint64_t loopsChanged = 0; // moves on with every count set
    float volume = 1.0f;
};

bool KAStreamingPlayer::Stream::make() {
    const std::lock_guard lock(mutex);
    return source.make();
}

void KAStreamingPlayer::Stream::release() {
    const std::lock_guard lock(mutex);
    ended = true;
    released = true;
    source.release();
    decoded.clear();
}

// Takes off what played and queues what was decoded; restarts a source that ran dry; tells the end.
bool KAStreamingPlayer::Stream::serve() {
    bool finished = false;
    bool wantsPolling = false;
    {
        const std::lock_guard lock(mutex);
        if (released || phase != Phase::Open) {
            return false;
        }
        queueDecoded();
        finished = playing && finishes();
        scheduleDecoding();
        wantsPolling = playing;
    }
    if (finished) {
        tellFinished();
    }
    return wantsPolling;
}

void KAStreamingPlayer::Stream::queueDecoded() {
    source.releasePlayed(source.state());
    for (; !decoded.empty() && source.freeBuffers() > 0; decoded.pop_front()) {
        queueBlock(decoded.front());
        spare.push_back(std::move(decoded.front().pcm));
    }
}

void KAStreamingPlayer::Stream::queueBlock(Block& block) {
    const ALint before = source.state();
    source.releasePlayed(before);
    if (refillHook) {
        refillHook();
    }
    source.queue(block.pcm, block.frames, channels, sampleRate, block.startFrame, before);
    if (source.state() == AL_STOPPED && !source.empty()) {
        playing ? source.play() : source.rewind();
    }
}

// True when the track has just finished: it is back at its start, not playing.
bool KAStreamingPlayer::Stream::finishes() {
    const ALint state = source.state();
    if (state == AL_PLAYING) {
        return false;
    }
    source.releasePlayed(state);
    if (!source.empty()) {
        source.play(); // the queue ran dry before the thread came round
        return false;
    }
    if (!decoderDone || seekTarget || !decoded.empty()) {
        return false;
    }
    flush(0);
    playing = false;
    return true;
}

void KAStreamingPlayer::Stream::flush(int64_t toFrame) {
    source.clear();
    for (; !decoded.empty(); decoded.pop_front()) {
        spare.push_back(std::move(decoded.front().pcm));
    }
    seekTarget = toFrame;
    restFrame = toFrame;
    ++generation;
    decoderDone = false;
    loopsLeft = numberOfLoops;
    scheduleDecoding();
}

// Until what was decoded is on the source, a render would not hear it.
bool KAStreamingPlayer::Stream::isLoading() const {
    return phase == Phase::Opening || (phase == Phase::Open && (seekTarget || !decoded.empty() ||
                                                                (source.freeBuffers() > 0 && !decoderDone)));
}

// The file to judge, a position to reach, or a free buffer and frames of the track still to decode
// into it.
bool KAStreamingPlayer::Stream::hasDecodingToDo() const {
    if (ended) {
        return false;
    }
    return phase == Phase::Opening ||
           (phase == Phase::Open && (seekTarget || (source.freeBuffers() > decoded.size() && !decoderDone)));
}

void KAStreamingPlayer::Stream::scheduleDecoding() {
    if (jobQueued || !hasDecodingToDo()) {
        return;
    }
    jobQueued = true;
    MusicDecodePool::shared().submit([stream = shared_from_this()] { return stream->decodeStep(); });
}

bool KAStreamingPlayer::Stream::decodeStep() {
    std::unique_lock lock(mutex);
    if (hasDecodingToDo()) {
        if (phase == Phase::Opening) {
            open(lock);
        } else if (seekTarget) {
            reachSeekTarget(lock);
        } else {
            decodeBuffer(lock);
        }
    }
    jobQueued = hasDecodingToDo();
    return jobQueued;
}

void KAStreamingPlayer::Stream::open(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    const bool opened = reader.open();
    lock.lock();
    if (!opened) {
        phase = Phase::Failed;
        playing = false;
        return;
    }
    phase = Phase::Open;
    channels = reader.channels();
    sampleRate = reader.sampleRate();
    lengthFrames = reader.lengthFrames();
    const int64_t frame = truncateSaturating<int64_t>(openingSeek * sampleRate);
    seekTarget = std::clamp<int64_t>(frame, 0, lengthFrames);
    restFrame = *seekTarget;
    loopsLeft = numberOfLoops;
}

MusicReader::Wanted KAStreamingPlayer::Stream::wantedUntilFlushed(uint64_t flushed) const {
    return [this, flushed] {
        return !ended && generation == flushed;
    };
}

void KAStreamingPlayer::Stream::reachSeekTarget(std::unique_lock<std::mutex>& lock) {
    const int64_t target = *seekTarget;
    const uint64_t flushed = generation;
    seekTarget.reset();
    lock.unlock();
    const int64_t reached = reader.rewindTo(target, wantedUntilFlushed(flushed));
    lock.lock();
    if (generation == flushed) {
        readFrame = reached;
        restFrame = reached;
        decoderDone = false;
    }
}

void KAStreamingPlayer::Stream::decodeBuffer(std::unique_lock<std::mutex>& lock) {
    const uint64_t flushed = generation;
    const uint64_t loopsSet = loopsChanged;
    int64_t loops = loopsLeft;
    const int64_t startFrame = readFrame;
    std::vector<short> pcm;
    if (!spare.empty()) {
        pcm = std::move(spare.back());
        spare.pop_back();
    }
    lock.unlock();
    const MusicReader::Decoded got = reader.decode(startFrame, loops, pcm, wantedUntilFlushed(flushed));
    lock.lock();
    if (ended || generation != flushed) {
        return; // the decoder goes to the new position next
    }
    readFrame = got.nextFrame;
    // A count set meanwhile stands, and may start the track over from its end.
    const bool countSet = loopsChanged != loopsSet;
    if (!countSet) {
        loopsLeft = loops;
    }
    decoderDone = got.done && !(countSet && loopsLeft != 0);
    if (got.endFrame >= 0) {
        fileFrames = got.endFrame;
        // Once the file has been judged, only a file cut or broken while it plays ends early.
        if (got.endFrame < lengthFrames && !breakLogged) {
            breakLogged = true;
            log("KAStreamingPlayer: music file %s is truncated: it plays the %.3f s it holds", path.c_str(),
                static_cast<double>(got.endFrame) / sampleRate);
        }
    }
    if (got.frames > 0) {
        decoded.push_back({startFrame, got.frames, std::move(pcm)});
    }
    thread->wake();
}

// Handed over without the lock, so that the bus and its runner never wait on the player.
void KAStreamingPlayer::Stream::tellFinished() const {
    KANotificationCenter::getInstance()->runOnMainThread([player = alive] {
        if (std::shared_ptr<KAStreamingPlayer*> alivePlayer = player.lock()) {
            (*alivePlayer)->finishedPlaying();
        }
    });
}

namespace {

// Runs the operation on the stream with its lock held; an empty player, one whose file was found
// not to play or whose device closed answers the given result.
template <class Stream, class Result, class Operation>
Result withStream(Stream* stream, Result emptyResult, Operation operation) {
    if (stream == nullptr) {
        return emptyResult;
    }
    const std::lock_guard lock(stream->mutex);
    if (stream->released || stream->phase == Stream::Phase::Failed) {
        return emptyResult;
    }
    return operation(*stream);
}

// As above, on the music thread, which alone touches the source.
template <class Stream, class Result, class Operation>
Result onMusicThread(Stream* stream, Result emptyResult, Operation operation) {
    if (stream == nullptr) {
        return emptyResult;
    }
    Result result = emptyResult;
    stream->thread->call([&] { result = withStream(stream, emptyResult, operation); });
    return result;
}

} // namespace

// ---- KAStreamingPlayer ----

KAStreamingPlayer::KAStreamingPlayer(const std::string& path, OpenALDevice* device)
    : KAStreamingPlayer(open(path), path, device) {}

KAStreamingPlayer::KAStreamingPlayer(std::unique_ptr<SoundSource> file, const std::string& path,
                                     OpenALDevice* device)
    : KAStreamingPlayer(Opened{std::move(file), "it cannot be read"}, path, device) {}

KAStreamingPlayer::Opened KAStreamingPlayer::open(const std::string& path) {
    Opened opened;
    std::string why;
    opened.file = SoundSource::openFile(path, &why);
    opened.failure = "it " + why;
    return opened;
}

KAStreamingPlayer::KAStreamingPlayer(Opened opened, const std::string& path, OpenALDevice* device)
    : _path(path), _alive(std::make_shared<KAStreamingPlayer*>(this)) {
    std::unique_ptr<SoundSource> file = std::move(opened.file);
    // Opening reads nothing: a file missing or of another kind (a FIFO) is told at once.
    if (!file) {
        log("KAStreamingPlayer: cannot open music file %s: %s", path.c_str(), opened.failure.c_str());
        return;
    }
    // Without a device the sound engine has already said that the program runs without sound.
    if (device == nullptr) {
        return;
    }
    auto stream =
        std::make_shared<Stream>(std::move(file), path, device->musicThread(), std::weak_ptr(_alive));
    if (!stream->thread->attach(stream)) {
        log("KAStreamingPlayer: no OpenAL output for music file %s", path.c_str());
        return;
    }
    _stream = stream;
    {
        const std::lock_guard lock(stream->mutex);
        stream->scheduleDecoding();
    }
    KAAudioSession::sharedInstance()->addInterruptible(this);
}

KAStreamingPlayer::~KAStreamingPlayer() {
    if (!_stream) {
        return;
    }
    KAAudioSession::sharedInstance()->removeInterruptible(this);
    _stream->ended = true;
    _stream->thread->detach(*_stream);
}

bool KAStreamingPlayer::isOpen() const {
    return withStream(_stream.get(), false, [](Stream&) { return true; });
}

bool KAStreamingPlayer::isLoading() const {
    return withStream(_stream.get(), false, [](Stream& stream) { return stream.isLoading(); });
}

bool KAStreamingPlayer::prepareToPlay() {
    return isOpen();
}

bool KAStreamingPlayer::play() {
    return onMusicThread(_stream.get(), false, [](Stream& stream) {
        stream.playing = true;
        if (stream.phase == Stream::Phase::Open && stream.source.state() != AL_PLAYING) {
            stream.queueDecoded();
            if (stream.source.empty() && stream.decoded.empty() && stream.decoderDone) {
                stream.flush(0); // the track ran out and the thread has not noticed yet: start over
            }
            // Played again while playing, a source would start over from its first buffer.
            if (!stream.source.empty() && stream.source.state() != AL_PLAYING) {
                stream.source.play();
            }
        }
        stream.scheduleDecoding();
        return true;
    });
}

void KAStreamingPlayer::pause() {
    onMusicThread(_stream.get(), 0, [](Stream& stream) {
        stream.source.pause();
        stream.playing = false;
        return 0;
    });
}

void KAStreamingPlayer::stop() {
    onMusicThread(_stream.get(), 0, [](Stream& stream) {
        if (stream.phase == Stream::Phase::Open) {
            stream.flush(stream.source.position(stream.restFrame, stream.fileFrames));
        }
        stream.playing = false;
        return 0;
    });
}

bool KAStreamingPlayer::isPlaying() const {
    return withStream(_stream.get(), false, [](Stream& stream) { return stream.playing; });
}

double KAStreamingPlayer::currentTime() const {
    return onMusicThread(_stream.get(), 0.0, [](Stream& stream) {
        if (stream.phase == Stream::Phase::Opening) {
            return stream.openingSeek;
        }
        return static_cast<double>(stream.source.position(stream.restFrame, stream.fileFrames)) /
               stream.sampleRate;
    });
}

void KAStreamingPlayer::setCurrentTime(double seconds) {
    onMusicThread(_stream.get(), 0, [seconds](Stream& stream) {
        if (stream.phase == Stream::Phase::Opening) {
            stream.openingSeek = seconds >= 0.0 ? seconds : 0.0;
            return 0;
        }
        const int64_t frame = truncateSaturating<int64_t>(seconds * stream.sampleRate);
        stream.flush(std::clamp<int64_t>(frame, 0, stream.lengthFrames));
        return 0;
    });
}

void KAStreamingPlayer::setRefillHook(std::function<void()> hook) {
    withStream(_stream.get(), 0, [&hook](Stream& stream) {
        stream.refillHook = std::move(hook);
        return 0;
    });
}

double KAStreamingPlayer::duration() const {
    return withStream(_stream.get(), 0.0, [](Stream& stream) {
        if (stream.phase == Stream::Phase::Opening) {
            return 0.0;
        }
        const int64_t frames =
            stream.fileFrames >= 0 ? std::min(stream.fileFrames, stream.lengthFrames) : stream.lengthFrames;
        return static_cast<double>(frames) / stream.sampleRate;
    });
}

float KAStreamingPlayer::volume() const {
    return withStream(_stream.get(), 0.0f, [](Stream& stream) { return stream.volume; });
}

void KAStreamingPlayer::setVolume(float volume) {
    onMusicThread(_stream.get(), 0, [volume](Stream& stream) {
        stream.volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
        stream.source.setGain(stream.volume);
        return 0;
    });
}

int64_t KAStreamingPlayer::numberOfLoops() const {
    return withStream(_stream.get(), int64_t{0}, [](Stream& stream) { return stream.numberOfLoops; });
}

// A short track may have been decoded to its end already, before the count allowed a loop: the job
// then starts it over from where its decoder stands, at the end.
void KAStreamingPlayer::setNumberOfLoops(int64_t loops) {
    withStream(_stream.get(), 0, [loops](Stream& stream) {
        stream.numberOfLoops = std::max<int64_t>(loops, -1);
        stream.loopsLeft = stream.numberOfLoops;
        ++stream.loopsChanged;
        if (stream.decoderDone && stream.loopsLeft != 0) {
            stream.decoderDone = false;
            stream.scheduleDecoding();
        }
        return 0;
    });
}

void KAStreamingPlayer::sessionInterruptionBegan() {
    if (!isPlaying()) {
        return;
    }
    pause();
    _interrupted = true;
    if (_delegate != nullptr) {
        _delegate->audioPlayerBeginInterruption(this);
    }
}

void KAStreamingPlayer::sessionInterruptionEnded() {
    if (!_interrupted) {
        return;
    }
    _interrupted = false;
    if (_delegate != nullptr) {
        _delegate->audioPlayerEndInterruption(this);
    }
}

void KAStreamingPlayer::finishedPlaying() {
    if (_delegate != nullptr) {
        _delegate->audioPlayerDidFinishPlaying(this, true);
    }
}

} // namespace kovra
