// The video player widget: a movie played over the widget's place through the native video view.
#pragma once

#include "engine/widgets/Widget.h"
#include "engine/widgets/native/UIVideoViewWrapper.h"

#include <functional>
#include <memory>
#include <string>

namespace kovra::experimental::ui {

// The movie is drawn right after the widget, in the window, over the axis-aligned box of the
// widget's content rectangle (or the whole window in full screen), stretched to it or fitted with
// its proportions kept. The listener hears each change between playing, paused and stopped, and
// the movie's end. Pictures only: the sound track is not played. Main thread only.
class VideoPlayer : public kovra::ui::Widget, public VideoPlayerOwner {
public:
    enum class EventType { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };
    using EventCallback = std::function<void(Ref* sender, EventType event)>;

    // An autoreleased player, or null.
    static VideoPlayer* create();
    ~VideoPlayer() override;

    // A file found through the search paths.
    virtual void setFileName(const std::string& videoPath);
    const std::string& getFileName() const { return _videoURL; }
    // A network address, handed to the decoder as it is.
    virtual void setURL(const std::string& videoURL);
    const std::string& getURL() const { return _videoURL; }

    // Nothing happens before a file or an address is set. pause and resume are the movie's; when the
    // player enters or leaves the scene they are the node's, pausing its callbacks and listeners
    // (the movie goes on, as a platform view does).
    virtual void play();
    void pause() override;
    // Plays on only when paused.
    void resume() override;
    virtual void stop();
    virtual void seekTo(float seconds);
    bool isPlaying() const { return _isPlaying; }

    virtual void setKeepAspectRatioEnabled(bool enabled);
    bool isKeepAspectRatioEnabled() const { return _keepAspectRatioEnabled; }
    virtual void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;

    void addEventListener(const EventCallback& callback) { _eventCallback = callback; }
    // From the native view, in the numbering of EventType.
    void onPlayEvent(int event) override;

    // The native view that shows the movie.
    const UIVideoViewWrapper& getVideoView() const { return *_videoView; }

    bool init() override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    VideoPlayer() = default;

    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    enum class Source { NONE, FILENAME, URL };

    void updateFrame();

    std::unique_ptr<UIVideoViewWrapper> _videoView;
    Source _videoSource = Source::NONE;
    std::string _videoURL;
    bool _isPlaying = false;
    bool _keepAspectRatioEnabled = false;
    bool _fullScreenEnabled = false;
    bool _enteringOrLeaving = false; // pause and resume are the node's meanwhile
    Rect _frame;                     // the last frame given to the native view
    EventCallback _eventCallback;
};

} // namespace kovra::experimental::ui
