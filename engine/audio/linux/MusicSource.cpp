// A music player's source and buffers, on the music thread.
#include "engine/audio/linux/MusicSource.h"

#include "engine/audio/linux/MusicSourceThread.h"

#include <algorithm>
#include <cassert>

namespace kovra {

bool MusicSource::make() {
    assert(MusicSourceThread::isCurrent());
    alGetError();
    alGenSources(1, &_source);
    if (alGetError() != AL_NO_ERROR) {
        _source = 0;
        return false;
    }
    alGenBuffers(kBufferCount, _buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        _buffers.fill(0);
        return false;
    }
    _free.assign(_buffers.begin(), _buffers.end());
    return true;
}

void MusicSource::release() {
    assert(MusicSourceThread::isCurrent());
    if (_source != 0) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
    }
    if (_buffers[0] != 0) {
        alDeleteBuffers(kBufferCount, _buffers.data());
    }
    alGetError();
    _source = 0;
    _buffers.fill(0);
    _free.clear();
    _queued.clear();
    _playedTo.reset();
}

ALint MusicSource::state() const {
    assert(MusicSourceThread::isCurrent());
    ALint state = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    return state;
}

void MusicSource::releasePlayed(ALint state) {
    assert(MusicSourceThread::isCurrent());
    ALint played = 0;
    if (state == AL_STOPPED) {
        played = static_cast<ALint>(_queued.size());
    } else {
        alGetSourcei(_source, AL_BUFFERS_PROCESSED, &played);
    }
    unqueue(static_cast<std::size_t>(std::max(played, 0)));
}

// OpenAL Soft counts every buffer queued on a stopped source as processed, also those queued after it
// stopped, which it never played. So the state is read before the played buffers are taken off and
// again once the fresh one is queued: a source playing before and stopped after ran dry before the
// fresh one reached it, and only those queued before it have played.
void MusicSource::queue(const std::vector<short>& pcm, int64_t frames, int channels, int sampleRate,
                        int64_t startFrame, ALint before) {
    assert(MusicSourceThread::isCurrent());
    if (_free.empty() || frames <= 0) {
        return;
    }
    const std::size_t earlier = _queued.size();
    const ALuint buffer = _free.back();
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                 static_cast<ALsizei>(frames * channels * static_cast<int64_t>(sizeof(short))), sampleRate);
    alSourceQueueBuffers(_source, 1, &buffer);
    _free.pop_back();
    _queued.push_back({startFrame, frames});
    if (before == AL_PLAYING && state() == AL_STOPPED) {
        unqueue(earlier);
    }
    alGetError();
}

// Takes the first `count` queued buffers off the source.
void MusicSource::unqueue(std::size_t count) {
    for (; count > 0 && !_queued.empty(); --count) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        _free.push_back(buffer);
        _playedTo = _queued.front().startFrame + _queued.front().frames;
        _queued.pop_front();
    }
}

void MusicSource::clear() {
    assert(MusicSourceThread::isCurrent());
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
    alGetError();
    _free.assign(_buffers.begin(), _buffers.end());
    _queued.clear();
    _playedTo.reset();
}

void MusicSource::play() {
    assert(MusicSourceThread::isCurrent());
    alSourcePlay(_source);
    alGetError();
}

void MusicSource::pause() {
    assert(MusicSourceThread::isCurrent());
    alSourcePause(_source);
    alGetError();
}

void MusicSource::rewind() {
    assert(MusicSourceThread::isCurrent());
    alSourceRewind(_source);
    alGetError();
}

void MusicSource::setGain(float gain) {
    assert(MusicSourceThread::isCurrent());
    alSourcef(_source, AL_GAIN, gain);
    alGetError();
}

// A queue that ran dry and was taken off while the decoding caught up keeps the time where play
// stopped: it never runs back to where the decoding last started.
int64_t MusicSource::position(int64_t restFrame, int64_t fileFrames) const {
    if (_queued.empty()) {
        const int64_t frame = _playedTo.value_or(restFrame);
        return fileFrames > 0 ? frame % fileFrames : frame;
    }
    int64_t frame = _queued.back().startFrame + _queued.back().frames;
    if (state() != AL_STOPPED) {
        ALint offset = 0;
        alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
        int64_t remaining = offset;
        for (const Queued& entry : _queued) {
            if (remaining < entry.frames) {
                frame = entry.startFrame + remaining;
                break;
            }
            remaining -= entry.frames;
        }
    }
    return fileFrames > 0 ? frame % fileFrames : frame;
}

} // namespace kovra
