// The house rewarded "video": a clip of the game's own figure running for a set time, with a progress bar.
#pragma once

#include "app/native/overlay/OverlayView.h"

#include <functional>

namespace kovra {

class DrawNode;
namespace skel {
class SkeletonAnimation;
}

// "GET 25 COINS!" over the player's dressed figure cycling its poses, a bar that fills over the clip's
// length, and CLOSE, which reads "CLOSE - REWARD EARNED" once the clip is over. The music and effects are
// silenced while it is up and given back their volumes when it closes. Escape closes it.
class HouseVideo : public OverlayView {
public:
    // Told once when the clip has run its length, and once when the view closes (with whether it had).
    using Finished = std::function<void()>;
    using Closed = std::function<void(bool watchedToTheEnd)>;

    static constexpr const char* kTitle = "GET 25 COINS!";
    static constexpr const char* kClose = "CLOSE";
    static constexpr const char* kCloseEarned = "CLOSE - REWARD EARNED";

    static HouseVideo* create(float seconds, Finished finished, Closed closed);

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void cancel() override;

    bool isFinished() const { return _elapsed >= _seconds; }
    // 0 to 1.
    float getProgress() const;

private:
    bool build(float seconds, Finished finished, Closed closed);
    void addFigure();
    void drawProgress();

    float _seconds = 0.0f;
    float _elapsed = 0.0f;
    float _poseElapsed = 0.0f;
    std::size_t _pose = 0;
    Finished _finished;
    Closed _closed;
    DrawNode* _bar = nullptr;                   // child of the panel
    skel::SkeletonAnimation* _figure = nullptr; // child of the panel; null without the skeleton
    float _savedMusicVolume = 1.0f;
    float _savedEffectsVolume = 1.0f;
    bool _silenced = false;
    bool _told = false; // the closing was reported
};

} // namespace kovra
