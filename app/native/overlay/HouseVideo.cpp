// The house video clip: time, figure, progress and the closing report.
#include "app/native/overlay/HouseVideo.h"

#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayStyle.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/scene/DrawNode.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonData.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/EquipperNode.h"

#include <algorithm>
#include <array>
#include <new>

namespace kovra {
namespace {

constexpr const char* kFigure = "wirebodyPistols.json";
// The poses play in this order and wrap back to "ready".
constexpr std::array<const char*, 7> kPoses{"ready", "A", "B", "C", "D", "E", "F"};
constexpr float kPoseSeconds = 0.8f;
constexpr float kFigureHeightShare = 0.42f; // of the panel
constexpr float kBarHeightShare = 0.05f;
constexpr float kBarWidthShare = 0.8f;
constexpr float kBarBottomShare = 0.25f;
// All of these shares are fractions of the panel's size.
constexpr float kFigureGapShare = 0.04f; // between the bar and the figure's lowest point
const Color3B kBarTint{255, 227, 64};

} // namespace

HouseVideo* HouseVideo::create(float seconds, Finished finished, Closed closed) {
    auto* view = new (std::nothrow) HouseVideo();
    if (view != nullptr && view->build(seconds, std::move(finished), std::move(closed))) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool HouseVideo::build(float seconds, Finished finished, Closed closed) {
    // A negative length becomes 0. The clip then counts as finished at once, and getProgress reads
    // 1.
    _seconds = std::max(seconds, 0.0f);
    _finished = std::move(finished);
    _closed = std::move(closed);
    if (!initWithTitle(kTitle, overlay::kBonusTint, 0.8f, 0.86f)) {
        return false;
    }
    addFigure();
    _bar = DrawNode::create();
    addContent(_bar, Vec2::ZERO);
    drawProgress();
    addButton(kClose, [this] { cancel(); });
    return true;
}

void HouseVideo::addFigure() {
    AppDelegate* app = AppDelegate::get();
    skSkeletonData* data = app != nullptr ? app->getSkeletonData(kFigure) : nullptr;
    // With no app, no skeleton data or a height that is not positive, no figure is made; _figure
    // stays null, and update checks for that. The height is used as a divisor below.
    if (data == nullptr || data->height <= 0.0f) {
        return;
    }
    _figure = skel::SkeletonAnimation::createWithData(data);
    if (_figure == nullptr) {
        return;
    }
    // Dressed as the player is, with the pistols this figure holds.
    EquippedItems outfit = app->equipped;
    // Only the copy changes; the app's own equipped items are left as they are.
    outfit.weapon = 0;
    EquipperNode::equipAll(outfit, _figure);
    const Size panel = getPanelSize();
    // For example, a panel 500 high and a skeleton 250 high give a scale of 0.42 * 500 / 250 =
    // 0.84.
    _figure->setScale(panel.height * kFigureHeightShare / data->height);
    _figure->setAnimation(0, kPoses[0], true);
    // The world transform is updated first so the bounding box reflects the first pose and the new
    // scale.
    _figure->updateWorldTransform();
    // Stood on the bar: its lowest point just above it, wherever the skeleton's origin lies.
    const float lowest = _figure->getBoundingBox().getMinY();
    // For a panel 500 high, (0.25 + 0.05 + 0.04) * 500 = 170. A lowest point of -20 gives y = 190,
    // which puts the feet at 170.
    addContent(_figure, Vec2(panel.width / 2,
                             panel.height * (kBarBottomShare + kBarHeightShare + kFigureGapShare) - lowest));
}

float HouseVideo::getProgress() const {
    // A zero length reads as complete. Otherwise the ratio is capped at 1; for example, 3 seconds
    // into 10 gives 0.3.
    return _seconds > 0.0f ? std::min(_elapsed / _seconds, 1.0f) : 1.0f;
}

void HouseVideo::drawProgress() {
    const Size panel = getPanelSize();
    // The track is centred: with a width share of 0.8, it starts 10% of the panel's width from the
    // left.
    const float left = panel.width * (1 - kBarWidthShare) / 2;
    const float bottom = panel.height * kBarBottomShare;
    const float width = panel.width * kBarWidthShare;
    const float height = panel.height * kBarHeightShare;
    const auto box = [](float x, float y, float w, float h) {
        return std::array<Vec2, 4>{Vec2(x, y), Vec2(x + w, y), Vec2(x + w, y + h), Vec2(x, y + h)};
    };
    // Clearing first keeps each redraw from piling polygons on top of the last ones.
    _bar->clear();
    const auto track = box(left, bottom, width, height);
    // The track has a dark fill and a light 2-pixel border; the fill drawn over it is the plain
    // tint.
    _bar->drawPolygon(track.data(), 4, overlay::shade(kBarTint, -0.7f), 2.0f, overlay::shade(kBarTint, 0.5f));
    // No fill polygon is drawn while the progress is still 0.
    if (getProgress() > 0.0f) {
        const auto fill = box(left, bottom, width * getProgress(), height);
        _bar->drawPolygon(fill.data(), 4, overlay::shade(kBarTint, 0.0f), 0.0f,
                          overlay::shade(kBarTint, 0.0f));
    }
}

void HouseVideo::onEnter() {
    OverlayView::onEnter();
    // The volumes are saved only when not already silenced, so a second onEnter cannot save the
    // zeros as the values to restore.
    if (auto* audio = KovraAudio::SimpleAudioEngine::getInstance(); audio != nullptr && !_silenced) {
        _savedMusicVolume = audio->getBackgroundMusicVolume();
        _savedEffectsVolume = audio->getEffectsVolume();
        audio->setBackgroundMusicVolume(0.0f);
        audio->setEffectsVolume(0.0f);
        _silenced = true;
    }
    scheduleUpdate();
}

void HouseVideo::onExit() {
    // Updates stop before the volumes come back. Volumes are restored only if this view silenced
    // them.
    unscheduleUpdate();
    if (auto* audio = KovraAudio::SimpleAudioEngine::getInstance(); audio != nullptr && _silenced) {
        audio->setBackgroundMusicVolume(_savedMusicVolume);
        audio->setEffectsVolume(_savedEffectsVolume);
        _silenced = false;
    }
    OverlayView::onExit();
}

void HouseVideo::update(float dt) {
    // After the end, time, poses and the bar all stop, so the end is handled once.
    if (isFinished()) {
        return;
    }
    _elapsed += dt;
    _poseElapsed += dt;
    // The pose timer resets to 0 rather than subtracting 0.8, so any time beyond 0.8 is dropped.
    // The index wraps after the seventh pose back to "ready".
    if (_figure != nullptr && _poseElapsed >= kPoseSeconds) {
        _poseElapsed = 0.0f;
        _pose = (_pose + 1) % kPoses.size();
        _figure->setAnimation(0, kPoses[_pose], true);
    }
    drawProgress();
    // This runs only on the frame where elapsed time reaches the length: the button is renamed and
    // _finished is told once.
    if (isFinished()) {
        renameButton(kClose, kCloseEarned);
        if (_finished) {
            _finished();
        }
    }
}

// Closing, by the button or by Escape, reports once whether the clip had run its length.
void HouseVideo::cancel() {
    // _closed is reported once, but close runs on every call.
    if (!_told) {
        _told = true;
        if (_closed) {
            _closed(isFinished());
        }
    }
    close();
}

} // namespace kovra
