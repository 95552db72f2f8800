// A music track's decoding job: judging, reaching positions and decoding ahead, a step at a time.
#include "engine/audio/linux/MusicDecoding.h"

#include "engine/audio/linux/MusicDecodePool.h"
#include "engine/core/Log.h"
#include "engine/math/Saturate.h"

#include <algorithm>

namespace kovra {

MusicDecoding::MusicDecoding(std::unique_ptr<SoundSource> file, std::string path, std::function<void()> wake)
    : _reader(std::move(file), path, _ended), _path(std::move(path)), _wake(std::move(wake)) {}

// ---- The music thread's side ----

MusicDecoding::State MusicDecoding::state() const {
    const std::lock_guard lock(_mutex);
    State state = _state;
    state.reaching = _seekTarget.has_value();
    state.decoded = !_decoded.empty();
    return state;
}

void MusicDecoding::setRoom(std::size_t freeBuffers) {
    const std::lock_guard lock(_mutex);
    _room = freeBuffers;
    schedule();
}

std::optional<MusicDecoding::Block> MusicDecoding::take() {
    const std::lock_guard lock(_mutex);
    if (_decoded.empty()) {
        return std::nullopt;
    }
    Block block = std::move(_decoded.front());
    _decoded.pop_front();
    // The block fills a free buffer: until the music thread tells the room again, the job must not
    // decode into it as well.
    if (_room > 0) {
        --_room;
    }
    return block;
}

void MusicDecoding::giveBack(std::vector<short> pcm) {
    const std::lock_guard lock(_mutex);
    _spare.push_back(std::move(pcm));
}

void MusicDecoding::flush(int64_t toFrame) {
    const std::lock_guard lock(_mutex);
    flushTo(toFrame);
}

bool MusicDecoding::seekTo(double seconds) {
    const std::lock_guard lock(_mutex);
    if (_state.phase == Phase::Opening) {
        _state.openingSeek = seconds >= 0.0 ? seconds : 0.0;
        return false;
    }
    if (_state.phase != Phase::Open) {
        return false;
    }
    flushTo(frameAt(seconds));
    return true;
}

// With the lock held.
void MusicDecoding::flushTo(int64_t frame) {
    for (; !_decoded.empty(); _decoded.pop_front()) {
        _spare.push_back(std::move(_decoded.front().pcm));
    }
    _seekTarget = Target{frame};
    _state.restFrame = frame;
    ++_generation;
    _state.done = false;
    _loopsLeft = _loops;
    schedule();
}

// With the lock held, the file judged: the frame of a position, within the track.
int64_t MusicDecoding::frameAt(double seconds) const {
    const int64_t frame = truncateSaturating<int64_t>(seconds * _state.sampleRate);
    return std::clamp<int64_t>(frame, 0, _state.lengthFrames);
}

void MusicDecoding::setLoops(int64_t loops) {
    const std::lock_guard lock(_mutex);
    _loops = std::max<int64_t>(loops, -1);
    _loopsLeft = _loops;
    ++_loopsChanged;
    if (_state.done && _loopsLeft != 0) {
        _state.done = false;
        schedule();
    }
}

void MusicDecoding::end() {
    _ended = true;
}

// ---- The job ----

// The file to judge, a position to reach, or a free buffer and frames of the track still to decode
// into it. With the lock held.
bool MusicDecoding::hasWork() const {
    if (_ended) {
        return false;
    }
    return _state.phase == Phase::Opening ||
           (_state.phase == Phase::Open && (_seekTarget || (_room > _decoded.size() && !_state.done)));
}

// With the lock held: the lane the work needs as things stand (MusicDecodePool.h).
MusicDecodePool::Lane MusicDecoding::laneOfWork() const {
    if (_state.phase == Phase::Opening) {
        return _judgeReadsWhole ? MusicDecodePool::Lane::Uncut : MusicDecodePool::Lane::Sliced;
    }
    return _seekTarget ? MusicDecodePool::Lane::Sliced : MusicDecodePool::Lane::Feeding;
}

// With the lock held: the next step goes to the line of the work's lane as things stand now.
void MusicDecoding::schedule() {
    if (_jobQueued || !hasWork()) {
        return;
    }
    _jobQueued = true;
    const MusicDecodePool::Lane lane = laneOfWork();
    MusicDecodePool::shared().submit(lane, [decoding = shared_from_this(), lane] { decoding->step(lane); });
}

// The work may have changed while the step waited in line (a flush asked for a position, the judge
// found it must read the whole file): work of another lane is handed over to that lane's line.
void MusicDecoding::step(MusicDecodePool::Lane lane) {
    std::unique_lock lock(_mutex);
    if (hasWork() && laneOfWork() == lane) {
        if (_state.phase == Phase::Opening) {
            judge(lock);
        } else if (_seekTarget) {
            reachTarget(lock);
        } else {
            decodeBuffer(lock);
        }
    }
    _jobQueued = false;
    schedule();
}

void MusicDecoding::judge(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    const MusicReader::Judged judged = _reader.judge();
    lock.lock();
    _judgeReadsWhole = _reader.judgeReadsWhole();
    if (judged == MusicReader::Judged::Unfinished) {
        return;
    }
    if (judged == MusicReader::Judged::Unplayable) {
        _state.phase = Phase::Failed;
        _wake();
        return;
    }
    _state.phase = Phase::Open;
    _state.channels = _reader.channels();
    _state.sampleRate = _reader.sampleRate();
    _state.lengthFrames = _reader.lengthFrames();
    _seekTarget = Target{frameAt(_state.openingSeek)};
    _state.restFrame = _seekTarget->frame;
    _loopsLeft = _loops;
    _wake();
}

MusicReader::Wanted MusicDecoding::wantedUntilFlushed(uint64_t flushed) const {
    return [this, flushed] {
        return !_ended && _generation == flushed;
    };
}

// The target stays set until reached, so that the job's next step goes on with it; a flush meanwhile
// sets another. A position asked for is where an empty queue starts again; the end of a cut file,
// found by reading, is not asked for: the queue holds what played before it.
void MusicDecoding::reachTarget(std::unique_lock<std::mutex>& lock) {
    const Target target = *_seekTarget;
    const uint64_t flushed = _generation;
    lock.unlock();
    const MusicReader::Wanted wanted = wantedUntilFlushed(flushed);
    const std::optional<int64_t> reached =
        target.byReading ? _reader.readTo(target.frame, wanted) : _reader.reach(target.frame, wanted);
    lock.lock();
    if (!reached || _generation != flushed) {
        return;
    }
    _seekTarget.reset();
    _readFrame = *reached;
    if (!target.byReading) {
        _state.restFrame = *reached;
    }
    _state.done = false;
    _wake();
}

void MusicDecoding::decodeBuffer(std::unique_lock<std::mutex>& lock) {
    const uint64_t flushed = _generation;
    const uint64_t loopsSet = _loopsChanged;
    int64_t loops = _loopsLeft;
    const int64_t startFrame = _readFrame;
    std::vector<short> pcm;
    if (!_spare.empty()) {
        pcm = std::move(_spare.back());
        _spare.pop_back();
    }
    lock.unlock();
    const MusicReader::Decoded got = _reader.decode(startFrame, loops, pcm, wantedUntilFlushed(flushed));
    lock.lock();
    if (_ended || _generation != flushed) {
        return; // the decoder goes to the new position next
    }
    _readFrame = got.nextFrame;
    // A count set meanwhile stands, and may start the track over from its end.
    const bool countSet = _loopsChanged != loopsSet;
    if (!countSet) {
        _loopsLeft = loops;
    }
    _state.done = got.done && !(countSet && _loopsLeft != 0);
    if (got.endFrame >= 0) {
        _state.fileFrames = got.endFrame;
        // Once the file has been judged, only a file cut or broken while it plays ends early.
        if (got.endFrame < _state.lengthFrames && !_breakLogged) {
            _breakLogged = true;
            log("KAStreamingPlayer: music file %s is truncated: it plays the %.3f s it holds", _path.c_str(),
                static_cast<double>(got.endFrame) / _state.sampleRate);
        }
    }
    if (got.frames > 0) {
        _decoded.push_back({startFrame, got.frames, std::move(pcm)});
    }
    if (got.endToFind) {
        _seekTarget = Target{got.nextFrame, true};
    }
    _wake();
}

} // namespace kovra
