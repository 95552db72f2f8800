// The streaming music player: a sound file's decoder feeding a queue of OpenAL buffers kept full by
// a worker thread, which alone opens, reads, decodes and seeks.
#include "engine/audio/linux/KAStreamingPlayer.h"

#include "engine/audio/linux/KANotificationCenter.h"
#include "engine/audio/linux/OpenALDevice.h"
#include "engine/audio/linux/SoundFile.h"
#include "engine/core/Log.h"
#include "engine/math/Saturate.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kovra {
namespace {

// 4 x 8192 frames is about 0.7 s ahead at 44.1 kHz: several frames of the game may stall meanwhile.
constexpr int kBufferCount = 4;
constexpr int64_t kFramesPerBuffer = 8192;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Makes the player's context current on the calling thread only, leaving the process's current
// context (the sound engine's) as it was for every other caller.
class ThreadContext {
public:
    explicit ThreadContext(ALCcontext* context) : _previous(alcGetThreadContext()) {
        alcSetThreadContext(context);
    }
    ~ThreadContext() { alcSetThreadContext(_previous); }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

private:
    ALCcontext* _previous;
};

// A file whose reads fail once the player has ended, so that a long open or seek ends soon.
class CancellableSource : public SoundSource {
public:
    CancellableSource(std::unique_ptr<SoundSource> file, const std::atomic<bool>& cancelled)
        : _file(std::move(file)), _cancelled(cancelled) {}

    int64_t size() const override { return _file->size(); }
    int64_t read(int64_t offset, void* out, int64_t count) const override {
        return _cancelled ? -1 : _file->read(offset, out, count);
    }

private:
    std::unique_ptr<SoundSource> _file;
    const std::atomic<bool>& _cancelled;
};

// Runs the operation on the stream with its lock held and its context current; an empty player, or
// one whose file was found not to play, answers the given result.
template <class Stream, class Result, class Operation>
Result withStream(Stream* stream, Result emptyResult, Operation operation) {
    if (stream == nullptr) {
        return emptyResult;
    }
    std::lock_guard<std::mutex> lock(stream->mutex);
    if (stream->phase == Stream::Phase::Failed) {
        return emptyResult;
    }
    ThreadContext current(stream->context);
    return operation(*stream);
}

template <class Stream, class Operation> void withStream(Stream* stream, Operation operation) {
    withStream(stream, 0, [&operation](Stream& locked) {
        operation(locked);
        return 0;
    });
}

} // namespace

// ---- Stream ----

struct KAStreamingPlayer::Stream {
    enum class Phase { Opening, Open, Failed };

    struct Queued {
        int64_t startFrame; // where in the file the buffer begins
        int64_t frames;
    };

    // What one pass of the decoder gave: a buffer's frames, and where the file's end was met.
    struct Decoded {
        int64_t frames = 0;
        int64_t endFrame = -1; // the frames the file holds, when its end was read
        int64_t nextFrame = 0; // where the decoder is now
        bool done = false;     // the end, and no loop left
    };

    bool openOpenAL(OpenALDevice& device);
    // On the main thread, with the lock held: the player ends.
    void closeOpenAL();

    // The worker's, without the lock: the file and its decoder are its alone.
    bool openFile();
    bool declaredEndsDecode();
    void measureLength();
    int64_t rewindTo(int64_t frame);
    int64_t readUpTo(int64_t frame);
    Decoded decode(int64_t& loops);

    // The worker holds the context current only while it holds the lock and the player lives: an
    // ended player has deleted its source, whose name another player may take, and the device may
    // be gone. Without a current context every OpenAL call does nothing.
    void letGo(std::unique_lock<std::mutex>& lock);
    void takeBack(std::unique_lock<std::mutex>& lock);
    void leaveContext();
    void enterContext();

    // With the lock held and the context current on the calling thread.
    void flush(int64_t toFrame);
    int64_t position();
    ALint sourceState() const;
    void releasePlayed(ALint state);
    void unqueue(size_t count);
    bool isLoading() const;
    bool hasBufferToFill() const;
    // The worker's steps; each may let the lock go while it reads the file.
    void open(std::unique_lock<std::mutex>& lock);
    void reachSeekTarget(std::unique_lock<std::mutex>& lock);
    void queueOneBuffer(std::unique_lock<std::mutex>& lock);
    // True when the track has just finished.
    bool keepPlaying();

    std::string path;

    // The worker's alone.
    std::unique_ptr<SoundSource> file; // opened by the player, read by the worker
    std::unique_ptr<SoundFile> sound;
    std::unique_ptr<SoundDecoder> decoder; // null only when a fresh one could not be had
    std::vector<short> pcm;
    // Moved in place and read nothing since: a file cut meanwhile reads nothing there, and does not
    // say where it ends.
    bool sought = false;
    // Set by the player's end: the file's reads fail.
    std::atomic<bool> cancelled{false};

    std::mutex mutex; // guards everything below, and every OpenAL call on the context
    std::condition_variable wake;
    bool shutdown = false;

    Phase phase = Phase::Opening;
    int channels = 0;
    int sampleRate = 0;
    int64_t lengthFrames = 0; // the declared length, or what decodes when the declared end does not
    int64_t readFrame = 0;    // the decoder's position
    int64_t fileFrames = -1;  // the frames really there, once the end has been read
    bool decoderDone = false;
    bool breakLogged = false;
    std::optional<int64_t> seekTarget; // a position the decoder has still to reach
    double openingSeek = 0.0;          // a position asked for before the rate was known, in seconds
    uint64_t generation = 0;           // moves on with every flush: what was decoded before is dropped

    ALCcontext* context = nullptr;
    ALuint source = 0;
    std::array<ALuint, kBufferCount> buffers{};
    std::vector<ALuint> freeBuffers;
    std::deque<Queued> queued;
    std::function<void()> refillHook;

    bool playing = false;
    int64_t restFrame = 0; // where an empty queue starts again
    int64_t numberOfLoops = 0;
    int64_t loopsLeft = 0;
    uint64_t loopsChanged = 0; // moves on with every count set
    float volume = 1.0f;
};

bool KAStreamingPlayer::Stream::openOpenAL(OpenALDevice& device) {
    ALCcontext* previous = alcGetThreadContext();
    if (!device.makeMusicCurrentOnThread()) {
        return false;
    }
    context = alcGetThreadContext();
    alcSetThreadContext(previous);
    ThreadContext current(context);
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        source = 0;
        return false;
    }
    alGenBuffers(kBufferCount, buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        buffers.fill(0);
        return false;
    }
    freeBuffers.assign(buffers.begin(), buffers.end());
    return true;
}

void KAStreamingPlayer::Stream::closeOpenAL() {
    ThreadContext current(context);
    if (source != 0) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
    if (buffers[0] != 0) {
        alDeleteBuffers(kBufferCount, buffers.data());
    }
    alGetError();
    source = 0;
    buffers.fill(0);
}

void KAStreamingPlayer::Stream::letGo(std::unique_lock<std::mutex>& lock) {
    leaveContext();
    lock.unlock();
}

void KAStreamingPlayer::Stream::takeBack(std::unique_lock<std::mutex>& lock) {
    lock.lock();
    enterContext();
}

void KAStreamingPlayer::Stream::leaveContext() {
    alcSetThreadContext(nullptr);
}

void KAStreamingPlayer::Stream::enterContext() {
    if (!shutdown) {
        alcSetThreadContext(context);
    }
}

// ---- The file, on the worker ----

// A player ended while its file opens has its reads fail: what they make of the file is not told.
bool KAStreamingPlayer::Stream::openFile() {
    SoundFile::Opening opening = SoundFile::open(std::move(file));
    if (cancelled) {
        return false;
    }
    if (!opening.file) {
        const bool cut = opening.length == DeclaredLength::Cut;
        log("KAStreamingPlayer: cannot open music file %s: %s%s", path.c_str(), cut ? "truncated, and " : "",
            opening.failure.c_str());
        return false;
    }
    sound = std::move(opening.file);
    decoder = std::move(opening.decoder);
    pcm.resize(static_cast<size_t>(kFramesPerBuffer) * static_cast<size_t>(decoder->channels()));
    channels = decoder->channels();
    sampleRate = decoder->sampleRate();
    const int64_t declaredFrames = std::max<int64_t>(decoder->declaredFrames(), 0);
    lengthFrames = declaredFrames;
    if (lengthFrames == 0 || !declaredEndsDecode()) {
        measureLength();
    }
    const DeclaredLength declared = sound->length();
    if (cancelled) {
        return false;
    }
    // The file changed or failed since it was opened: a fresh decoder could not be had.
    if (decoder == nullptr) {
        log("KAStreamingPlayer: cannot open music file %s: it stopped reading while it was judged",
            path.c_str());
        return false;
    }
    if (lengthFrames == 0) {
        log("KAStreamingPlayer: music file %s %s", path.c_str(),
            declared == DeclaredLength::Cut ? "is truncated: nothing of it decodes"
                                            : "holds no sound that decodes");
        return false;
    }
    if (declared == DeclaredLength::Cut ||
        (declared == DeclaredLength::Exact && lengthFrames < declaredFrames)) {
        log("KAStreamingPlayer: music file %s is truncated: it plays the %.3f s it holds", path.c_str(),
            static_cast<double>(lengthFrames) / sampleRate);
    }
    return true;
}

// Whether the first and the last declared frames decode, the decoder then back at the start. A
// compressed stream that lost its end, or whose length is unknown or a guess, declares frames it
// does not hold (an Ogg without its end and a FLAC of unknown length the largest count there is) or
// none; one damaged in its first frames decodes nothing from the start, where play begins, though
// its end decodes.
bool KAStreamingPlayer::Stream::declaredEndsDecode() {
    const bool decodes = decoder->read(pcm.data(), 1) == 1 && decoder->seek(lengthFrames - 1) &&
                         decoder->read(pcm.data(), 1) == 1;
    return rewindTo(0) == 0 && decodes && decoder != nullptr;
}

// Counts the frames that decode, from a fresh decoder at each end: a failed seek may leave one
// unusable.
void KAStreamingPlayer::Stream::measureLength() {
    lengthFrames = 0;
    decoder = sound->reopen();
    int64_t got = 0;
    while (decoder != nullptr && (got = decoder->read(pcm.data(), kFramesPerBuffer)) > 0) {
        lengthFrames += got;
    }
    decoder = sound->reopen();
}

// Moves the decoder to the frame. One that cannot seek in place (GSM 6.10 in a WAV, a FLAC whose
// frames give no seek points) is opened afresh and reads up to it. The frame reached.
int64_t KAStreamingPlayer::Stream::rewindTo(int64_t frame) {
    if (decoder != nullptr && decoder->seek(frame)) {
        sought = true;
        return frame;
    }
    return readUpTo(frame);
}

// A fresh decoder reads up to the frame; short of it where the file ends first.
int64_t KAStreamingPlayer::Stream::readUpTo(int64_t frame) {
    sought = false;
    decoder = sound->reopen();
    int64_t reached = 0;
    while (decoder != nullptr && reached < frame) {
        const int64_t got = decoder->read(pcm.data(), std::min(kFramesPerBuffer, frame - reached));
        if (got <= 0) {
            break;
        }
        reached += got;
    }
    return reached;
}

// Fills `pcm` from `readFrame` on, starting the track over while `loops` allow.
KAStreamingPlayer::Stream::Decoded KAStreamingPlayer::Stream::decode(int64_t& loops) {
    Decoded decoded;
    const int channelCount = static_cast<int>(pcm.size() / kFramesPerBuffer);
    int64_t frame = readFrame;
    while (decoded.frames < kFramesPerBuffer) {
        const int64_t got = decoder != nullptr ? decoder->read(pcm.data() + decoded.frames * channelCount,
                                                               kFramesPerBuffer - decoded.frames)
                                               : 0;
        if (got > 0) {
            decoded.frames += got;
            frame += got;
            sought = false;
            continue;
        }
        if (sought && frame < lengthFrames) {
            frame = readUpTo(frame); // where the file really ends, before the position sought
        }
        // The end of what is really in the file, whatever the header said, or where its decoder
        // broke off. A file with nothing in it would loop forever without producing a frame.
        decoded.endFrame = frame;
        if (frame <= 0 || loops == 0 || rewindTo(0) != 0 || decoder == nullptr) {
            decoded.done = true;
            break;
        }
        loops -= loops > 0 ? 1 : 0;
        frame = 0;
    }
    decoded.nextFrame = frame;
    return decoded;
}

// ---- The queue, under the lock ----

void KAStreamingPlayer::Stream::flush(int64_t toFrame) {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alGetError();
    freeBuffers.assign(buffers.begin(), buffers.end());
    queued.clear();
    seekTarget = toFrame;
    restFrame = toFrame;
    ++generation;
    decoderDone = false;
    loopsLeft = numberOfLoops;
    wake.notify_all();
}

int64_t KAStreamingPlayer::Stream::position() {
    if (queued.empty()) {
        return restFrame;
    }
    int64_t frame = queued.back().startFrame + queued.back().frames;
    if (sourceState() != AL_STOPPED) {
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        int64_t remaining = offset;
        for (const Queued& entry : queued) {
            if (remaining < entry.frames) {
                frame = entry.startFrame + remaining;
                break;
            }
            remaining -= entry.frames;
        }
    }
    // A buffer may run across the loop's restart.
    return fileFrames > 0 ? frame % fileFrames : frame;
}

ALint KAStreamingPlayer::Stream::sourceState() const {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// A stopped source holds only buffers it played: every step that leaves fresh buffers on a stopped
// source starts it again, or rewinds it.
void KAStreamingPlayer::Stream::releasePlayed(ALint state) {
    ALint played = 0;
    if (state == AL_STOPPED) {
        played = static_cast<ALint>(queued.size());
    } else {
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &played);
    }
    unqueue(static_cast<size_t>(std::max(played, 0)));
}

// Takes the first `count` queued buffers off the source.
void KAStreamingPlayer::Stream::unqueue(size_t count) {
    for (; count > 0 && !queued.empty(); --count) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        freeBuffers.push_back(buffer);
        queued.pop_front();
    }
}

bool KAStreamingPlayer::Stream::isLoading() const {
    return phase == Phase::Opening || (phase == Phase::Open && (seekTarget || hasBufferToFill()));
}

// A free buffer, and frames of the track still to decode into it.
bool KAStreamingPlayer::Stream::hasBufferToFill() const {
    return !freeBuffers.empty() && !decoderDone;
}

void KAStreamingPlayer::Stream::open(std::unique_lock<std::mutex>& lock) {
    letGo(lock);
    const bool opened = openFile();
    takeBack(lock);
    if (!opened) {
        phase = Phase::Failed;
        playing = false;
        return;
    }
    phase = Phase::Open;
    const int64_t frame = truncateSaturating<int64_t>(openingSeek * sampleRate);
    seekTarget = std::clamp<int64_t>(frame, 0, lengthFrames);
    restFrame = *seekTarget;
    loopsLeft = numberOfLoops;
}

void KAStreamingPlayer::Stream::reachSeekTarget(std::unique_lock<std::mutex>& lock) {
    const int64_t target = *seekTarget;
    const uint64_t flushed = generation;
    seekTarget.reset();
    letGo(lock);
    const int64_t reached = rewindTo(target);
    takeBack(lock);
    if (generation == flushed) {
        readFrame = reached;
        restFrame = reached;
        decoderDone = false;
    }
}

// OpenAL Soft counts every buffer queued on a stopped source as processed, also those queued after it
// stopped, which it never played. So the state is read before the played buffers are taken off and
// again once the fresh one is queued: a source playing before and stopped after ran dry before the
// fresh one reached it, and only those queued before it have played.
void KAStreamingPlayer::Stream::queueOneBuffer(std::unique_lock<std::mutex>& lock) {
    const ALint before = sourceState();
    releasePlayed(before);
    if (refillHook) {
        refillHook();
    }
    const uint64_t flushed = generation;
    const uint64_t loopsSet = loopsChanged;
    int64_t loops = loopsLeft;
    const int64_t startFrame = readFrame;
    letGo(lock);
    const Decoded decoded = decode(loops);
    takeBack(lock);
    if (shutdown || generation != flushed) {
        return; // the decoder goes to the new position next
    }
    readFrame = decoded.nextFrame;
    // A count set meanwhile stands, and may start the track over from its end.
    const bool countSet = loopsChanged != loopsSet;
    if (!countSet) {
        loopsLeft = loops;
    }
    decoderDone = decoded.done && !(countSet && loopsLeft != 0);
    if (decoded.endFrame >= 0) {
        fileFrames = decoded.endFrame;
        // Once the file has been judged, only a file cut or broken while it plays ends early.
        if (decoded.endFrame < lengthFrames && !breakLogged && !cancelled) {
            breakLogged = true;
            log("KAStreamingPlayer: music file %s is truncated: it plays the %.3f s it holds", path.c_str(),
                static_cast<double>(decoded.endFrame) / sampleRate);
        }
    }
    if (decoded.frames > 0) {
        const size_t earlier = queued.size();
        const ALuint buffer = freeBuffers.back();
        alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                     static_cast<ALsizei>(decoded.frames * channels * static_cast<int64_t>(sizeof(short))),
                     sampleRate);
        alSourceQueueBuffers(source, 1, &buffer);
        freeBuffers.pop_back();
        queued.push_back({startFrame, decoded.frames});
        if (before == AL_PLAYING && sourceState() == AL_STOPPED) {
            unqueue(earlier);
        }
    }
    if (sourceState() == AL_STOPPED && !queued.empty()) {
        playing ? alSourcePlay(source) : alSourceRewind(source);
    }
    alGetError();
}

bool KAStreamingPlayer::Stream::keepPlaying() {
    const ALint state = sourceState();
    if (state == AL_PLAYING) {
        return false;
    }
    releasePlayed(state);
    if (!queued.empty()) {
        alSourcePlay(source); // the queue ran dry before the worker came round
        return false;
    }
    if (!decoderDone) {
        return false;
    }
    flush(0);
    playing = false;
    return true;
}

// ---- KAStreamingPlayer ----

KAStreamingPlayer::KAStreamingPlayer(const std::string& path, OpenALDevice* device)
    : KAStreamingPlayer(SoundSource::openFile(path), path, device) {}

KAStreamingPlayer::KAStreamingPlayer(std::unique_ptr<SoundSource> file, const std::string& path,
                                     OpenALDevice* device)
    : _path(path), _alive(std::make_shared<KAStreamingPlayer*>(this)) {
    // Opening reads nothing: a file missing or of another kind (a FIFO) is told at once.
    if (!file) {
        log("KAStreamingPlayer: cannot open music file %s: it cannot be read", path.c_str());
        return;
    }
    // Without a device the sound engine has already said that the program runs without sound.
    if (device == nullptr) {
        return;
    }
    auto stream = std::make_shared<Stream>();
    if (!stream->openOpenAL(*device)) {
        log("KAStreamingPlayer: no OpenAL output for music file %s", path.c_str());
        stream->closeOpenAL();
        return;
    }
    stream->file = std::make_unique<CancellableSource>(std::move(file), stream->cancelled);
    stream->path = path;
    _stream = stream;
    std::thread(&KAStreamingPlayer::runWorker, std::move(stream), std::weak_ptr<KAStreamingPlayer*>(_alive))
        .detach();
    KAAudioSession::sharedInstance()->addInterruptible(this);
}

KAStreamingPlayer::~KAStreamingPlayer() {
    if (!_stream) {
        return;
    }
    KAAudioSession::sharedInstance()->removeInterruptible(this);
    _stream->cancelled = true;
    {
        std::lock_guard<std::mutex> lock(_stream->mutex);
        _stream->closeOpenAL();
        _stream->shutdown = true;
    }
    _stream->wake.notify_all();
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
    return withStream(_stream.get(), false, [](Stream& stream) {
        const ALint state = stream.sourceState();
        if (state != AL_PLAYING && stream.phase == Stream::Phase::Open) {
            stream.releasePlayed(state);
            if (stream.queued.empty() && stream.decoderDone) {
                stream.flush(0); // the track ran out and the worker has not noticed yet: start over
            }
            if (!stream.queued.empty()) {
                alSourcePlay(stream.source);
            }
        }
        alGetError();
        stream.playing = true;
        stream.wake.notify_all();
        return true;
    });
}

void KAStreamingPlayer::pause() {
    withStream(_stream.get(), [](Stream& stream) {
        alSourcePause(stream.source);
        alGetError();
        stream.playing = false;
    });
}

void KAStreamingPlayer::stop() {
    withStream(_stream.get(), [](Stream& stream) {
        if (stream.phase == Stream::Phase::Open) {
            stream.flush(stream.position());
        }
        stream.playing = false;
    });
}

bool KAStreamingPlayer::isPlaying() const {
    return withStream(_stream.get(), false, [](Stream& stream) { return stream.playing; });
}

double KAStreamingPlayer::currentTime() const {
    return withStream(_stream.get(), 0.0, [](Stream& stream) {
        if (stream.phase == Stream::Phase::Opening) {
            return stream.openingSeek;
        }
        return static_cast<double>(stream.position()) / stream.sampleRate;
    });
}

void KAStreamingPlayer::setCurrentTime(double seconds) {
    withStream(_stream.get(), [seconds](Stream& stream) {
        if (stream.phase == Stream::Phase::Opening) {
            stream.openingSeek = seconds >= 0.0 ? seconds : 0.0;
            return;
        }
        const int64_t frame = truncateSaturating<int64_t>(seconds * stream.sampleRate);
        stream.flush(std::clamp<int64_t>(frame, 0, stream.lengthFrames));
    });
}

void KAStreamingPlayer::setRefillHook(std::function<void()> hook) {
    withStream(_stream.get(), [&hook](Stream& stream) { stream.refillHook = std::move(hook); });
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
    withStream(_stream.get(), [volume](Stream& stream) {
        stream.volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
        alSourcef(stream.source, AL_GAIN, stream.volume);
        alGetError();
    });
}

int64_t KAStreamingPlayer::numberOfLoops() const {
    return withStream(_stream.get(), int64_t{0}, [](Stream& stream) { return stream.numberOfLoops; });
}

// A short track may have been decoded to its end already, before the count allowed a loop: the
// worker then starts it over from where its decoder stands, at the end.
void KAStreamingPlayer::setNumberOfLoops(int64_t loops) {
    withStream(_stream.get(), [loops](Stream& stream) {
        stream.numberOfLoops = std::max<int64_t>(loops, -1);
        stream.loopsLeft = stream.numberOfLoops;
        ++stream.loopsChanged;
        if (stream.decoderDone && stream.loopsLeft != 0) {
            stream.decoderDone = false;
            stream.wake.notify_all();
        }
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

// Opens the file, then keeps the queue full from the position asked for: ahead of play, so that play
// starts at once, and while playing, coming round every poll interval to take off what played.
void KAStreamingPlayer::runWorker(const std::shared_ptr<Stream>& shared,
                                  const std::weak_ptr<KAStreamingPlayer*>& alive) {
    Stream& stream = *shared;
    std::unique_lock<std::mutex> lock(stream.mutex);
    stream.enterContext();
    stream.open(lock);
    while (!stream.shutdown && stream.phase == Stream::Phase::Open) {
        if (stream.seekTarget) {
            stream.reachSeekTarget(lock);
            continue;
        }
        if (stream.hasBufferToFill()) {
            stream.queueOneBuffer(lock);
            continue;
        }
        if (stream.playing && stream.keepPlaying()) {
            // Handed over without the lock, so that the bus and its runner never wait on the player.
            stream.letGo(lock);
            KANotificationCenter::getInstance()->runOnMainThread([alive] {
                if (std::shared_ptr<KAStreamingPlayer*> player = alive.lock()) {
                    (*player)->finishedPlaying();
                }
            });
            stream.takeBack(lock);
            continue;
        }
        const auto due = [&stream] {
            return stream.shutdown || stream.seekTarget || stream.hasBufferToFill();
        };
        stream.leaveContext();
        if (stream.playing) {
            stream.wake.wait_for(lock, kPollInterval, due);
            stream.enterContext();
            stream.releasePlayed(stream.sourceState());
        } else {
            stream.wake.wait(lock, [&] { return due() || stream.playing; });
            stream.enterContext();
        }
    }
    stream.leaveContext();
}

void KAStreamingPlayer::finishedPlaying() {
    if (_delegate != nullptr) {
        _delegate->audioPlayerDidFinishPlaying(this, true);
    }
}

} // namespace kovra
