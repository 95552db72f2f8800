// The video player widget over the native video view.
#include "engine/widgets/VideoPlayer.h"

#include "engine/math/Saturate.h"
#include "engine/scene/Node.h"
#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/NativeViewFrame.h"
#include "engine/widgets/WidgetCreate.h"

#include <cmath>
#include <new>

namespace kovra::experimental::ui {

// The native view reports events as plain ints and onPlayEvent casts them straight to EventType,
// so these checks stop the build if the two numberings ever drift apart.
static_assert(static_cast<int>(VideoPlayer::EventType::PLAYING) == VideoPlayerOwner::PLAYING &&
              static_cast<int>(VideoPlayer::EventType::PAUSED) == VideoPlayerOwner::PAUSED &&
              static_cast<int>(VideoPlayer::EventType::STOPPED) == VideoPlayerOwner::STOPPED &&
              static_cast<int>(VideoPlayer::EventType::COMPLETED) == VideoPlayerOwner::COMPLETED);

VideoPlayer* VideoPlayer::create() {
    // The nothrow new yields null instead of throwing when allocation fails, and that pointer is
    // handed to finishCreate as it is.
    return kovra::ui::finishCreate(new (std::nothrow) VideoPlayer());
}

VideoPlayer::~VideoPlayer() {
    // The native view enters and leaves the scene by hand alongside the player, so a player
    // destroyed while still running makes the view leave here; the null check covers a player
    // whose init failed before the view was made.
    if (_videoView != nullptr && _videoView->getView()->isRunning()) {
        _videoView->getView()->onExit();
    }
}

bool VideoPlayer::init() {
    if (!Widget::init()) {
        return false;
    }
    // The wrapper receives this player as its VideoPlayerOwner, the side onPlayEvent is declared
    // on.
    _videoView = std::make_unique<UIVideoViewWrapper>(this);
    return true;
}

void VideoPlayer::setFileName(const std::string& videoPath) {
    _videoURL = videoPath;
    _videoSource = Source::FILENAME;
    _videoView->setURL(UIVideoViewWrapper::FILENAME, videoPath);
    // Full screen is pushed again with every new source, so a movie set after setFullScreenEnabled
    // still gets that setting.
    _videoView->setFullScreenEnabled(_fullScreenEnabled);
}

void VideoPlayer::setURL(const std::string& videoURL) {
    _videoURL = videoURL;
    _videoSource = Source::URL;
    _videoView->setURL(UIVideoViewWrapper::URL, videoURL);
    _videoView->setFullScreenEnabled(_fullScreenEnabled);
}

void VideoPlayer::play() {
    // Until setFileName or setURL has chosen a source, play, stop and seekTo do nothing.
    if (_videoSource != Source::NONE) {
        _videoView->play();
    }
}

void VideoPlayer::pause() {
    // Widget::onEnter and Widget::onExit call pause and resume on the node; the flag routes those
    // calls to Widget's versions instead of the movie.
    if (_enteringOrLeaving) {
        Widget::pause();
    } else if (_videoSource != Source::NONE) {
        _videoView->pause();
    }
}

void VideoPlayer::resume() {
    if (_enteringOrLeaving) {
        Widget::resume();
    } else if (_videoSource != Source::NONE) {
        _videoView->resume();
    }
}

void VideoPlayer::stop() {
    if (_videoSource != Source::NONE) {
        _videoView->stop();
    }
}

void VideoPlayer::seekTo(float seconds) {
    if (_videoSource != Source::NONE) {
        _videoView->seekTo(seconds);
    }
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enabled) {
    _keepAspectRatioEnabled = enabled;
    _videoView->setKeepRatioEnabled(enabled);
}

void VideoPlayer::setFullScreenEnabled(bool enabled) {
    _fullScreenEnabled = enabled;
    _videoView->setFullScreenEnabled(enabled);
}

bool VideoPlayer::isFullScreenEnabled() const {
    return _fullScreenEnabled;
}

void VideoPlayer::onPlayEvent(int event) {
    // Numbers outside PLAYING..COMPLETED (0..3) are dropped without touching _isPlaying or the
    // listener.
    if (event < VideoPlayerOwner::PLAYING || event > VideoPlayerOwner::COMPLETED) {
        return;
    }
    // Any other accepted event clears the flag: PAUSED (1), STOPPED (2) and COMPLETED (3) all
    // leave isPlaying false.
    _isPlaying = event == VideoPlayerOwner::PLAYING;
    if (_eventCallback) {
        // The listener may remove the player, whose native view is still at work: it goes at the
        // frame's end.
        retain();
        autorelease();
        // Calling a copy means a listener that replaces or clears _eventCallback does not destroy
        // the function while it runs.
        const EventCallback callback = _eventCallback;
        callback(this, static_cast<EventType>(event));
    }
}

// ---- node ----

void VideoPlayer::setVisible(bool visible) {
    Widget::setVisible(visible);
    // The native view is no child, so its visibility is mirrored by hand.
    _videoView->setVisible(visible);
}

// The native view is no child: it enters and leaves with the player, so that it pulls pictures
// while the player runs.
void VideoPlayer::onEnter() {
    _enteringOrLeaving = true;
    Widget::onEnter();
    _enteringOrLeaving = false;
    // The view enters only after Widget::onEnter has updated the player's size and position, so
    // its first frame starts from the player's place.
    _videoView->getView()->onEnter();
}

void VideoPlayer::onExit() {
    // Leaving is the reverse order: the view goes first, then the widget with its children.
    _videoView->getView()->onExit();
    _enteringOrLeaving = true;
    Widget::onExit();
    _enteringOrLeaving = false;
}

void VideoPlayer::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Widget::visit(renderer, parentTransform, parentFlags);
    if (isVisible()) {
        // A hidden player neither moves nor draws its view.
        updateFrame();
        // The view is placed in the window's own coordinates.
        _videoView->getView()->visit(renderer, Mat4::IDENTITY, 0);
    }
}

void VideoPlayer::updateFrame() {
    const Rect frame = kovra::ui::nativeViewFrame(this);
    // The native view is only told about a frame that differs from the last one sent.
    if (frame == _frame) {
        return;
    }
    _frame = frame;
    const auto whole = [](float value) {
        // Each coordinate is rounded to the nearest whole before conversion, with halves going
        // away from zero, so 12.5 becomes 13 and 99.4 becomes 99.
        return truncateSaturating<int>(std::round(value));
    };
    _videoView->setFrame(whole(frame.origin.x), whole(frame.origin.y), whole(frame.size.width),
                         whole(frame.size.height));
}

// ---- cloning ----

kovra::ui::Widget* VideoPlayer::createCloneInstance() {
    return VideoPlayer::create();
}

void VideoPlayer::copySpecialProperties(Widget* model) {
    auto* player = dynamic_cast<VideoPlayer*>(model);
    // A model that is not a VideoPlayer copies nothing beyond the base properties.
    if (player == nullptr) {
        return;
    }
    // The flags are set before the source, so setFileName or setURL pushes the copied full-screen
    // value to the new view.
    setKeepAspectRatioEnabled(player->_keepAspectRatioEnabled);
    setFullScreenEnabled(player->_fullScreenEnabled);
    if (player->_videoSource == Source::FILENAME) {
        setFileName(player->_videoURL);
    } else if (player->_videoSource == Source::URL) {
        setURL(player->_videoURL);
    }
    // The clone shares the model's listener, so both players report to the same function.
    _eventCallback = player->_eventCallback;
}

} // namespace kovra::experimental::ui
