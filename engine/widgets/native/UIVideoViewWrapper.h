// The video player's native view: a movie decoded into a texture that a sprite shows in the frame.
#pragma once

#include "engine/platform/VideoDecoder.h"

#include <memory>
#include <string>

namespace kovra {

class Node;
class Sprite;
class Texture2D;

// What the video player widget offers its native view.
class VideoPlayerOwner {
public:
    // The numbering of the video player's events.
    enum EventType { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };

    virtual ~VideoPlayerOwner() = default;
    virtual void onPlayEvent(int event) = 0;
};

// Frames are given in the GL view's design units with the origin at the top left (on the phone,
// the platform view's points). The view (getView) is a sprite that the owner adds to its tree;
// while it runs, it takes the newest decoded picture every frame and the owner hears of playing,
// pausing, stopping and the end of the movie. Without a decoder (GStreamer missing) every operation
// does nothing. Main thread only.
class UIVideoViewWrapper {
public:
    enum SourceType { FILENAME = 0, URL = 1 };

    explicit UIVideoViewWrapper(VideoPlayerOwner* owner);
    ~UIVideoViewWrapper();
    UIVideoViewWrapper(const UIVideoViewWrapper&) = delete;
    UIVideoViewWrapper& operator=(const UIVideoViewWrapper&) = delete;

    // A file name is resolved through the search paths; a URL is streamed as it is.
    void setURL(int sourceType, const std::string& address);
    void setFrame(int left, int top, int width, int height);
    void play();
    void pause();
    void stop();
    // Plays only a paused movie.
    void resume();
    void seekTo(float seconds);
    void setVisible(bool visible);
    // On: the picture fits the frame with its proportions kept; off: it fills the frame.
    void setKeepRatioEnabled(bool enabled);
    // Full screen: the picture covers the whole window.
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;

    static std::string fullPathFromRelativePath(const std::string& relativePath);

    // Takes the newest picture into the texture and tells the owner of a finished movie; the view
    // calls it every frame.
    void update();

    Node* getView() const;
    // Null until the first picture is decoded.
    Texture2D* getTexture() const { return _texture; }

private:
    void tearDown();
    void playStateChange();
    void videoFinished();
    void uploadPicture(const VideoDecoder::Frame& picture);
    void layoutView();

    VideoPlayerOwner* _videoPlayer; // borrowed
    std::unique_ptr<VideoDecoder> _moviePlayer;
    VideoDecoder::State _reportedState = VideoDecoder::State::Stopped;
    Sprite* _view = nullptr;       // retained
    Texture2D* _texture = nullptr; // retained
    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    bool _fullScreen = false;
    bool _visible = true;
};

} // namespace kovra
