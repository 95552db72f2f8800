// The video player's native view on a GStreamer decoder and a sprite.
#include "engine/widgets/native/UIVideoViewWrapper.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

#include <algorithm>

namespace kovra {
namespace {

// The sprite that shows the movie; it pulls the wrapper's pictures while it runs.
class VideoSprite : public Sprite {
public:
    static VideoSprite* create(UIVideoViewWrapper* wrapper) {
        auto* sprite = new VideoSprite(wrapper);
        sprite->init();
        sprite->autorelease();
        return sprite;
    }
    void onEnter() override {
        Sprite::onEnter();
        scheduleUpdate();
    }
    void update(float) override { _wrapper->update(); }

private:
    explicit VideoSprite(UIVideoViewWrapper* wrapper) : _wrapper(wrapper) {}

    UIVideoViewWrapper* _wrapper;
};

} // namespace

UIVideoViewWrapper::UIVideoViewWrapper(VideoPlayerOwner* owner) : _videoPlayer(owner) {
    _view = VideoSprite::create(this);
    _view->retain();
    _view->setAnchorPoint(Vec2::ZERO);
    _view->setVisible(false);
}

UIVideoViewWrapper::~UIVideoViewWrapper() {
    // The decoder is torn down before the view is released, because tearDown hides the view.
    tearDown();
    _videoPlayer = nullptr;
    _view->removeFromParent();
    _view->release();
    if (_texture != nullptr) {
        _texture->release();
    }
}

// Without a FileUtils instance, the relative path is returned unchanged.
std::string UIVideoViewWrapper::fullPathFromRelativePath(const std::string& relativePath) {
    FileUtils* files = FileUtils::getInstance();
    return files != nullptr ? files->fullPathForFilename(relativePath) : relativePath;
}

void UIVideoViewWrapper::setURL(int sourceType, const std::string& address) {
    // Any previous movie is stopped and dropped first. If the new address fails, no decoder is
    // left and every operation does nothing until the next setURL.
    tearDown();
    std::string uri = address;
    if (sourceType != URL) {
        const std::string path = fullPathFromRelativePath(address);
        if (path.empty() || path.front() != '/') {
            log("Video: %s is not found", address.c_str());
            return;
        }
        uri = "file://" + path;
    }
    _moviePlayer = createVideoDecoder();
    // A missing decoder and a failed open are handled alike: the pointer is reset so that the null
    // checks elsewhere see no movie.
    if (_moviePlayer == nullptr || !_moviePlayer->open(uri)) {
        _moviePlayer.reset();
        return;
    }
    // The reported state restarts at Stopped, so the first play reaches the owner as PLAYING.
    _reportedState = VideoDecoder::State::Stopped;
    // The view appears only if the owner had asked for it to be visible.
    _view->setVisible(_visible);
}

void UIVideoViewWrapper::tearDown() {
    if (_moviePlayer == nullptr) {
        return;
    }
    _moviePlayer->stop();
    _moviePlayer.reset();
    _view->setVisible(false);
}

void UIVideoViewWrapper::setFrame(int left, int top, int width, int height) {
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    layoutView();
}

void UIVideoViewWrapper::play() {
    if (_moviePlayer != nullptr) {
        layoutView();
        _moviePlayer->play();
        // The owner hears of this only if the decoder's state now differs from the last one
        // reported.
        playStateChange();
    }
}

void UIVideoViewWrapper::pause() {
    if (_moviePlayer != nullptr) {
        _moviePlayer->pause();
        playStateChange();
    }
}

void UIVideoViewWrapper::stop() {
    if (_moviePlayer != nullptr) {
        _moviePlayer->stop();
        playStateChange();
    }
}

void UIVideoViewWrapper::resume() {
    if (_moviePlayer != nullptr && _moviePlayer->getState() == VideoDecoder::State::Paused) {
        play();
    }
}

void UIVideoViewWrapper::seekTo(float seconds) {
    if (_moviePlayer != nullptr) {
        _moviePlayer->seek(seconds);
    }
}

void UIVideoViewWrapper::setVisible(bool visible) {
    _visible = visible;
    // _visible is kept even without a decoder, so that setURL can apply it later.
    _view->setVisible(visible && _moviePlayer != nullptr);
}

void UIVideoViewWrapper::setKeepRatioEnabled(bool enabled) {
    _keepRatioEnabled = enabled;
    layoutView();
}

void UIVideoViewWrapper::setFullScreenEnabled(bool enabled) {
    // Without a decoder the request is not stored, so full screen asked for before setURL is lost.
    if (_moviePlayer != nullptr) {
        _fullScreen = enabled;
        layoutView();
    }
}

bool UIVideoViewWrapper::isFullScreenEnabled() const {
    return _moviePlayer != nullptr && _fullScreen;
}

Node* UIVideoViewWrapper::getView() const {
    return _view;
}

// ---- per frame ----

void UIVideoViewWrapper::update() {
    if (_moviePlayer == nullptr) {
        return;
    }
    VideoDecoder::Frame picture;
    // The picture is uploaded before the end is checked, so the last decoded picture is still
    // shown when the movie finishes.
    if (_moviePlayer->takeFrame(picture)) {
        uploadPicture(picture);
    }
    if (_moviePlayer->poll()) {
        videoFinished();
    }
}

// The owner hears of a state only when it changes: playing 0, paused 1, stopped 2.
void UIVideoViewWrapper::playStateChange() {
    // Callers check _moviePlayer first, because this dereferences it.
    const VideoDecoder::State state = _moviePlayer->getState();
    // Repeated states are dropped: pausing twice reports PAUSED once.
    if (state == _reportedState) {
        return;
    }
    _reportedState = state;
    if (_videoPlayer == nullptr) {
        return;
    }
    switch (state) {
    case VideoDecoder::State::Playing:
        _videoPlayer->onPlayEvent(VideoPlayerOwner::PLAYING);
        return;
    case VideoDecoder::State::Paused:
        _videoPlayer->onPlayEvent(VideoPlayerOwner::PAUSED);
        return;
    case VideoDecoder::State::Stopped:
        _videoPlayer->onPlayEvent(VideoPlayerOwner::STOPPED);
        return;
    }
}

// The movie ran to its end (or failed) while it was not stopped by the owner.
void UIVideoViewWrapper::videoFinished() {
    // COMPLETED is reported only if the last reported state was not Stopped, so a movie the owner
    // stopped is not reported as completed. The decoder's state is then stored so that a later
    // play is reported afresh.
    const bool wasStopped = _reportedState == VideoDecoder::State::Stopped;
    _reportedState = _moviePlayer->getState();
    if (_videoPlayer != nullptr && !wasStopped) {
        _videoPlayer->onPlayEvent(VideoPlayerOwner::COMPLETED);
    }
}

void UIVideoViewWrapper::uploadPicture(const VideoDecoder::Frame& picture) {
    // A texture with the same pixel size is refilled in place.
    const bool sameSize = _texture != nullptr && _texture->getPixelsWide() == picture.width &&
                          _texture->getPixelsHigh() == picture.height;
    if (sameSize) {
        _texture->updateWithData(picture.rgba.data(), 0, 0, picture.width, picture.height);
        return;
    }
    // On a size change or the first picture, a new texture is made. If it fails, the old texture
    // and its rect stay.
    auto* texture = new Texture2D();
    if (!texture->initWithData(picture.rgba.data(), static_cast<ssize_t>(picture.rgba.size()),
                               Texture2D::PixelFormat::RGBA8888, picture.width, picture.height,
                               Size(static_cast<float>(picture.width), static_cast<float>(picture.height)))) {
        texture->release();
        return;
    }
    // The old texture is released only once the new one exists.
    if (_texture != nullptr) {
        _texture->release();
    }
    _texture = texture;
    _view->setTexture(_texture);
    // The rect covers the whole new texture, and layoutView recomputes the scale for its size.
    _view->setTextureRect(Rect(Vec2::ZERO, _texture->getContentSize()));
    layoutView();
}

// The picture within the frame (or the window when full screen), its proportions kept or not.
void UIVideoViewWrapper::layoutView() {
    if (_texture == nullptr) {
        return;
    }
    const Size window = Director::getInstance()->getWinSize();
    // The frame's top-left origin becomes a bottom-left one: in a window 720 high, top 100 with
    // height 200 gives y = 720 − 300 = 420.
    Rect frame(static_cast<float>(_left),
               window.height - (static_cast<float>(_top) + static_cast<float>(_height)),
               static_cast<float>(_width), static_cast<float>(_height));
    if (_fullScreen) {
        frame = Rect(0, 0, window.width, window.height);
    }
    const Size picture = _texture->getContentSize();
    // A zero-sized picture would divide by zero in the scale.
    if (picture.width <= 0 || picture.height <= 0) {
        return;
    }
    float scaleX = frame.size.width / picture.width;
    float scaleY = frame.size.height / picture.height;
    if (_keepRatioEnabled) {
        // Keeping the ratio means fitting. For a 400×300 frame and an 800×400 picture, scaleX is
        // 0.5 and scaleY is 0.75, so both become 0.5 and the picture is drawn at 400×200.
        scaleX = scaleY = std::min(scaleX, scaleY);
    }
    _view->setScale(scaleX, scaleY);
    // With the anchor at zero, this centres the scaled picture. In that example, y is offset by
    // (300 − 200)/2 = 50.
    _view->setPosition(Vec2(frame.origin.x + (frame.size.width - picture.width * scaleX) / 2,
                            frame.origin.y + (frame.size.height - picture.height * scaleY) / 2));
}

} // namespace kovra
