// A long-audio channel over the streaming player.
#include "engine/audio/linux/KALongAudioSource.h"

#include "engine/audio/linux/KAAudioManager.h"
#include "engine/audio/linux/KAUtilities.h"

namespace kovra {

KALongAudioSource::KALongAudioSource(OpenALDevice* device, bool backgroundMusic)
    : _device(device), _backgroundMusic(backgroundMusic) {}

KALongAudioSource::~KALongAudioSource() = default;

void KALongAudioSource::load(const std::string& path) {
    // Reloading the current file keeps its player: it is paused and set back to 0 seconds, the
    // paused and stopped flags are cleared, and the delegate is not told. The isOpen test sends a
    // file that failed to open through the other branch.
    if (_state == 1 && path == _filePath && _player->isOpen()) {
        _player->pause();
        _player->setCurrentTime(0.0);
        _paused = false;
        _stopped = false;
    } else {
        // A player that failed to open is made again: the file may be there now.
        _player.reset();
        _filePath = path;
        // Any other path drops the old player first and opens the new file from its full path.
        // Preparing, the delegate link and the file-change call follow only when it opens.
        _player = std::make_unique<KAStreamingPlayer>(KAUtilities::fullPathFromRelativePath(path), _device);
        if (_player->isOpen()) {
            _player->prepareToPlay();
            _player->setDelegate(this);
            if (_delegate != nullptr) {
                _delegate->cdAudioSourceFileDidChange(this);
            }
        }
    }
    // Volume, mute and loop count live on the source, not the player, so each new player gets them
    // here. State becomes 1 even when the file did not open.
    applyVolume();
    _player->setNumberOfLoops(_numberOfLoops);
    _state = 1;
}

void KALongAudioSource::play() {
    if (!_enabled) {
        return;
    }
    // Clears the system-pause mark that the audio manager's resign handling sets.
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_player) {
        _player->play();
    }
}

void KALongAudioSource::stop() {
    _paused = false;
    // Stopped blocks resume until play, rewind or load clears it.
    _stopped = true;
    if (_player) {
        _player->stop();
    }
}

void KALongAudioSource::pause() {
    _paused = true;
    if (_player) {
        _player->pause();
    }
}

void KALongAudioSource::resume() {
    if (_stopped) {
        return;
    }
    _paused = false;
    if (_player) {
        _player->play();
    }
}

void KALongAudioSource::rewind() {
    _paused = false;
    if (_player) {
        _player->setCurrentTime(0.0);
        _player->play();
    }
    _stopped = false;
}

bool KALongAudioSource::isPlaying() const {
    // State 1 is set only by load, which always leaves a player in place.
    return _state == 1 && _player->isPlaying();
}

void KALongAudioSource::setVolume(float volume) {
    _volume = volume;
    // While muted only the stored volume changes; applyVolume puts it on the player when mute is
    // lifted.
    if (_state == 1 && !_mute) {
        _player->setVolume(volume);
    }
}

void KALongAudioSource::setNumberOfLoops(int64_t loops) {
    if (_player) {
        _player->setNumberOfLoops(loops);
    }
    // Kept so that load can give the count to the next player.
    _numberOfLoops = loops;
}

void KALongAudioSource::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    applyVolume();
}

void KALongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    // Enabling only lifts the block on play; nothing restarts.
    if (enabled) {
        return;
    }
    if (_player) {
        _player->pause();
        _player->setCurrentTime(0.0);
    }
    _paused = false;
    _stopped = false;
}

void KALongAudioSource::audioPlayerDidFinishPlaying(KAStreamingPlayer*, bool) {
    if (_delegate != nullptr) {
        _delegate->cdAudioSourceDidFinishPlaying(this);
    }
}

void KALongAudioSource::audioPlayerBeginInterruption(KAStreamingPlayer*) {}

void KALongAudioSource::audioPlayerEndInterruption(KAStreamingPlayer*) {
    if (_backgroundMusic && !KAAudioManager::sharedManager()->willPlayBackgroundMusic()) {
        return;
    }
    _player->play();
}

void KALongAudioSource::applyVolume() {
    // A muted source stays silent through a reload too.
    if (_player) {
        _player->setVolume(_mute ? 0.0f : _volume);
    }
}

} // namespace kovra
