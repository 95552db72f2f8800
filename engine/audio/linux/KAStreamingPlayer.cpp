// The streaming music player: the caller hands its calls over to the device's music thread, which
// queues on the player's source what a decoding job decoded from the file.
#include "engine/audio/linux/KAStreamingPlayer.h"

#include "engine/audio/linux/KANotificationCenter.h"
#include "engine/audio/linux/MusicDecoding.h"
#include "engine/audio/linux/MusicSource.h"
#include "engine/audio/linux/MusicSourceThread.h"
#include "engine/audio/linux/OpenALDevice.h"
#include "engine/core/Log.h"
#include "engine/math/Saturate.h"

#include <algorithm>
#include <mutex>

namespace kovra {

// ---- Stream ----

// What the music thread last published for the caller.
struct KAStreamingPlayer::Published {
    uint64_t applied = 0; // the last of the caller's calls the music thread has applied
    bool open = true;
    bool loading = true;
    bool playing = false;
    double time = 0.0;
    double duration = 0.0;
    int sampleRate = 0; // 0 until the file is judged
    int64_t lengthFrames = 0;
};

// What the caller, the decoding job and the music thread share: the decoding half under its own
// lock, the source and transport that only the music thread touches, and what it publishes for the
// caller under a lock held for a copy, never over a read or an OpenAL call.
struct KAStreamingPlayer::Stream : MusicSourceThread::Client {
    Stream(std::unique_ptr<SoundSource> file, const std::string& path,
           std::shared_ptr<MusicSourceThread> musicThread, std::weak_ptr<KAStreamingPlayer*> player)
        : decoding(
              std::make_shared<MusicDecoding>(std::move(file), path, [musicThread] { musicThread->wake(); })),
          thread(std::move(musicThread)), alive(std::move(player)), path(path) {}

    bool make() override;
    void refused() override;
    bool serve() override;
    void release() override;

    // The caller's calls, as the music thread applies them.
    void play();
    void pause();
    void stop();
    void setTime(double seconds);

    void queueDecoded(const MusicDecoding::State& state);
    void queueBlock(const MusicDecoding::Block& block, const MusicDecoding::State& state);
    bool finishes();
    void flush(int64_t toFrame);
    bool live() const { return made && !released; }
    void publish();
    void tellFinished() const;

    // Decoding: the file, its job and the buffers decoded ahead, under the decoding's own lock.
    const std::shared_ptr<MusicDecoding> decoding;
    const std::shared_ptr<MusicSourceThread> thread;
    const std::weak_ptr<KAStreamingPlayer*> alive; // told the track finished, on the main thread
    const std::string path;

    // Transport: the source and what plays on it, the music thread's alone, without a lock.
    MusicSource source;
    bool made = false;
    bool released = false; // the OpenAL objects are gone: every call does nothing
    bool playing = false;
    uint64_t applied = 0;
    std::function<void()> refillHook;

    // What the caller reads, copied in and out under a lock of its own.
    mutable std::mutex publishedMutex;
    Published published;
};

bool KAStreamingPlayer::Stream::make() {
    if (!source.make()) {
        source.release();
        return false;
    }
    made = true;
    decoding->setRoom(source.freeBuffers());
    publish();
    return true;
}

void KAStreamingPlayer::Stream::refused() {
    log("KAStreamingPlayer: no OpenAL output for music file %s", path.c_str());
    decoding->end();
    publish();
}

void KAStreamingPlayer::Stream::release() {
    decoding->end();
    released = true;
    source.release();
    publish();
}

// Takes off what played and queues what was decoded; restarts a source that ran dry; tells the end.
bool KAStreamingPlayer::Stream::serve() {
    if (!live()) {
        return false;
    }
    const MusicDecoding::State state = decoding->state();
    bool finished = false;
    if (state.phase == MusicDecoding::Phase::Open) {
        queueDecoded(state);
        finished = playing && finishes();
    }
    playing = playing && state.phase != MusicDecoding::Phase::Failed;
    decoding->setRoom(source.freeBuffers());
    publish();
    if (finished) {
        tellFinished();
    }
    return playing && state.phase == MusicDecoding::Phase::Open;
}

void KAStreamingPlayer::Stream::queueDecoded(const MusicDecoding::State& state) {
    source.releasePlayed(source.state());
    while (source.freeBuffers() > 0) {
        std::optional<MusicDecoding::Block> block = decoding->take();
        if (!block) {
            return;
        }
        queueBlock(*block, state);
        decoding->giveBack(std::move(block->pcm));
    }
}

void KAStreamingPlayer::Stream::queueBlock(const MusicDecoding::Block& block,
                                           const MusicDecoding::State& state) {
    const ALint before = source.state();
    source.releasePlayed(before);
    if (refillHook) {
        refillHook();
    }
    source.queue(block.pcm, block.frames, state.channels, state.sampleRate, block.startFrame, before);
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
    const MusicDecoding::State decoded = decoding->state();
    if (!decoded.done || decoded.reaching || decoded.decoded) {
        return false;
    }
    flush(0);
    playing = false;
    return true;
}

void KAStreamingPlayer::Stream::flush(int64_t toFrame) {
    source.clear();
    decoding->flush(toFrame);
}

void KAStreamingPlayer::Stream::play() {
    playing = true;
    const MusicDecoding::State state = decoding->state();
    if (state.phase != MusicDecoding::Phase::Open || source.state() == AL_PLAYING) {
        return;
    }
    queueDecoded(state);
    const MusicDecoding::State after = decoding->state();
    if (source.empty() && !after.decoded && after.done) {
        flush(0); // the track ran out and the thread has not noticed yet: start over
    }
    // Played again while playing, a source would start over from its first buffer.
    if (!source.empty() && source.state() != AL_PLAYING) {
        source.play();
    }
}

void KAStreamingPlayer::Stream::pause() {
    source.pause();
    playing = false;
}

void KAStreamingPlayer::Stream::stop() {
    const MusicDecoding::State state = decoding->state();
    if (state.phase == MusicDecoding::Phase::Open) {
        flush(source.position(state.restFrame, state.fileFrames));
    }
    playing = false;
}

void KAStreamingPlayer::Stream::setTime(double seconds) {
    if (decoding->seekTo(seconds)) {
        source.clear();
    }
}

// Until the source is full, or holds the rest of the track, a render would not hear all it could.
void KAStreamingPlayer::Stream::publish() {
    const MusicDecoding::State state = decoding->state();
    const bool open = state.phase == MusicDecoding::Phase::Open;
    Published now;
    now.applied = applied;
    now.open = live() && state.phase != MusicDecoding::Phase::Failed;
    now.loading = state.phase == MusicDecoding::Phase::Opening ||
                  (open && (state.reaching || (source.freeBuffers() > 0 && (state.decoded || !state.done))));
    now.playing = now.open && playing;
    if (open) {
        const int64_t frames =
            state.fileFrames >= 0 ? std::min(state.fileFrames, state.lengthFrames) : state.lengthFrames;
        now.time = static_cast<double>(source.position(state.restFrame, state.fileFrames)) / state.sampleRate;
        now.duration = static_cast<double>(frames) / state.sampleRate;
        now.sampleRate = state.sampleRate;
        now.lengthFrames = state.lengthFrames;
    } else {
        now.time = state.openingSeek;
    }
    const std::lock_guard lock(publishedMutex);
    published = now;
}

// Handed over without a lock, so that the bus and its runner never wait on the player.
void KAStreamingPlayer::Stream::tellFinished() const {
    KANotificationCenter::getInstance()->runOnMainThread([player = alive] {
        if (std::shared_ptr<KAStreamingPlayer*> alivePlayer = player.lock()) {
            (*alivePlayer)->finishedPlaying();
        }
    });
}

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
    _stream = std::move(stream);
    KAAudioSession::sharedInstance()->addInterruptible(this);
}

KAStreamingPlayer::~KAStreamingPlayer() {
    if (!_stream) {
        return;
    }
    KAAudioSession::sharedInstance()->removeInterruptible(this);
    _stream->decoding->end();
    _stream->thread->detach(_stream);
}

KAStreamingPlayer::Published KAStreamingPlayer::published() const {
    if (!_stream) {
        return {.open = false, .loading = false};
    }
    const std::lock_guard lock(_stream->publishedMutex);
    return _stream->published;
}

// A call to a player whose objects are gone, or never came, does nothing there.
template <class Work> uint64_t KAStreamingPlayer::handOver(Work work) {
    const uint64_t call = ++_handedOver;
    _stream->thread->post([stream = _stream, call, work] {
        if (stream->live()) {
            work(*stream);
        }
        stream->applied = call;
        stream->publish();
    });
    return call;
}

bool KAStreamingPlayer::isOpen() const {
    return published().open;
}

bool KAStreamingPlayer::isLoading() const {
    const Published now = published();
    return now.open && (now.applied < _handedOver || now.loading);
}

bool KAStreamingPlayer::prepareToPlay() {
    return isOpen();
}

bool KAStreamingPlayer::play() {
    if (!isOpen()) {
        return false;
    }
    _playingAsked = {true, handOver([](Stream& stream) { stream.play(); })};
    return true;
}

void KAStreamingPlayer::pause() {
    if (_stream) {
        _playingAsked = {false, handOver([](Stream& stream) { stream.pause(); })};
    }
}

void KAStreamingPlayer::stop() {
    if (_stream) {
        _playingAsked = {false, handOver([](Stream& stream) { stream.stop(); })};
    }
}

bool KAStreamingPlayer::isPlaying() const {
    const Published now = published();
    return now.open && (now.applied < _playingAsked.call ? _playingAsked.value : now.playing);
}

double KAStreamingPlayer::currentTime() const {
    const Published now = published();
    if (!now.open) {
        return 0.0;
    }
    return now.applied < _timeAsked.call ? _timeAsked.value : now.time;
}

// The position reads back at once as the music thread will take it: within the track once judged.
void KAStreamingPlayer::setCurrentTime(double seconds) {
    if (!_stream) {
        return;
    }
    const Published now = published();
    double asked = seconds >= 0.0 ? seconds : 0.0;
    if (now.sampleRate > 0) {
        const int64_t frame = truncateSaturating<int64_t>(seconds * now.sampleRate);
        asked = static_cast<double>(std::clamp<int64_t>(frame, 0, now.lengthFrames)) / now.sampleRate;
    }
    _timeAsked = {asked, handOver([seconds](Stream& stream) { stream.setTime(seconds); })};
}

double KAStreamingPlayer::duration() const {
    const Published now = published();
    return now.open ? now.duration : 0.0;
}

float KAStreamingPlayer::volume() const {
    return isOpen() ? _volume : 0.0f;
}

void KAStreamingPlayer::setVolume(float volume) {
    if (!_stream) {
        return;
    }
    _volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
    handOver([gain = _volume](Stream& stream) { stream.source.setGain(gain); });
}

int64_t KAStreamingPlayer::numberOfLoops() const {
    return isOpen() ? _loops : 0;
}

void KAStreamingPlayer::setNumberOfLoops(int64_t loops) {
    if (!_stream) {
        return;
    }
    _loops = std::max<int64_t>(loops, -1);
    handOver([loops = _loops](Stream& stream) { stream.decoding->setLoops(loops); });
}

void KAStreamingPlayer::setRefillHook(std::function<void()> hook) {
    if (_stream) {
        _stream->thread->call([this, &hook] { _stream->refillHook = std::move(hook); });
    }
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
