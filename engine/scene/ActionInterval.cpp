// The interval step, the composites and the property actions.
#include "engine/scene/ActionInterval.h"

#include "engine/core/Log.h"
#include "engine/math/Saturate.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <vector>

namespace kovra {
namespace {

// A composite of two parts must be given both; a null part is a caller's error.
bool refuseNullPart(const char* where, const FiniteTimeAction* one, const FiniteTimeAction* two) {
    // Returns true when refused, so callers return null; the assert stops debug builds, while with
    // NDEBUG only the log line remains.
    if (one != nullptr && two != nullptr) {
        return false;
    }
    log("%s: refused, an action is null", where);
    assert(false && "a composite action needs two actions");
    return true;
}

// Folds the list from the left into nested pairs, up to its first null: a, b, c gives ((a, b), c).
template <class Composite> Composite* foldPairs(FiniteTimeAction* const* actions, size_t count) {
    // An empty list, or one starting with null, makes no composite.
    if (count == 0 || actions[0] == nullptr) {
        return nullptr;
    }
    if (count == 1 || actions[1] == nullptr) {
        // A lone action is paired with an ExtraAction so the result is still a two-part composite.
        return Composite::createWithTwoActions(actions[0], ExtraAction::create());
    }
    Composite* result = Composite::createWithTwoActions(actions[0], actions[1]);
    // Each further action wraps the result so far, so a, b, c, d gives (((a, b), c), d); a null
    // ends the fold even before count is reached.
    for (size_t i = 2; i < count && actions[i] != nullptr; ++i) {
        result = Composite::createWithTwoActions(result, actions[i]);
    }
    return result;
}

// The actions of a C argument list, up to its terminating null.
std::vector<FiniteTimeAction*> collect(FiniteTimeAction* action1, va_list args) {
    // The first action is kept even when null, so foldPairs then returns null and the argument
    // list is never read.
    std::vector<FiniteTimeAction*> actions{action1};
    if (action1 == nullptr) {
        return actions;
    }
    // Reads arguments until a null one, so callers must end the list with a null.
    while (FiniteTimeAction* next = va_arg(args, FiniteTimeAction*)) {
        actions.push_back(next);
    }
    return actions;
}

} // namespace

// ---- ActionInterval ----

bool ActionInterval::initWithDuration(float duration) {
    // A zero duration becomes FLT_EPSILON so that step never divides by zero; such an interval
    // updates at 0 on its first step and at 1 on its second.
    _duration = duration == 0.0f ? FLT_EPSILON : duration;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Restarting resets the clock, so an action started again after stop runs from progress 0.
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    // The first step after a start ignores dt and updates at 0, so the start state is applied
    // before any time passes.
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    // std::max also guards a duration of 0 or less set through setDuration, which skips
    // initWithDuration. For duration 2 and elapsed 0.5 the ratio is 0.25; at elapsed 2.3 it is
    // clamped to 1.
    const float ratio = _elapsed / std::max(_duration, FLT_EPSILON);
    // Written so that a NaN ratio counts as 0.
    update(ratio >= 1.0f ? 1.0f : (ratio > 0.0f ? ratio : 0.0f));
}

// ---- ExtraAction ----

ExtraAction* ExtraAction::create() {
    return autoreleased(new ExtraAction());
}

ExtraAction* ExtraAction::clone() const {
    return create();
}

ExtraAction* ExtraAction::reverse() const {
    return create();
}

// ---- Sequence ----

Sequence* Sequence::createWithVariableList(FiniteTimeAction* action1, va_list args) {
    const std::vector<FiniteTimeAction*> actions = collect(action1, args);
    return fromList(actions.data(), actions.size());
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (refuseNullPart("Sequence::createWithTwoActions", one, two)) {
        return nullptr;
    }
    return autoreleased(new Sequence(one, two));
}

Sequence* Sequence::fromList(FiniteTimeAction* const* actions, size_t count) {
    return foldPairs<Sequence>(actions, count);
}

Sequence::Sequence(FiniteTimeAction* one, FiniteTimeAction* two) : _actions{one, two} {
    // The duration is the sum of the parts, e.g. 1 s and 3 s give 4 s.
    initWithDuration(one->getDuration() + two->getDuration());
    one->retain();
    two->retain();
}

Sequence::~Sequence() {
    _actions[0]->release();
    _actions[1]->release();
}

Sequence* Sequence::clone() const {
    FiniteTimeAction* one = _actions[0]->clone();
    FiniteTimeAction* two = _actions[1]->clone();
    // If either part has no copy, the whole sequence has none.
    return one != nullptr && two != nullptr ? createWithTwoActions(one, two) : nullptr;
}

Sequence* Sequence::reverse() const {
    // The reverse runs the reversed second part first, then the reversed first part.
    FiniteTimeAction* second = _actions[1]->reverse();
    FiniteTimeAction* first = _actions[0]->reverse();
    return second != nullptr && first != nullptr ? createWithTwoActions(second, first) : nullptr;
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Only a duration set by hand can be 0 here.
    _split = _duration > 0.0f ? _actions[0]->getDuration() / _duration : 0.0f;
    // -1 marks that no part has been started in this run; update and stop both test it.
    _last = -1;
}

void Sequence::stop() {
    // Only the part that was running is stopped; a part never started is left alone.
    if (_last != -1) {
        _actions[_last]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t) {
    int32_t found = 0;
    float newT = 1.0f;
    if (t < _split) {
        // Before the split the first part gets the rescaled progress: with split 0.25, t 0.1 gives
        // it 0.4.
        newT = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1) {
            // Time runs backwards: the second part goes back to its start.
            _actions[1]->update(0.0f);
            _actions[1]->stop();
        }
    } else {
        found = 1;
        // Past the split the second part gets the rest: with split 0.25, t 0.5 gives (0.5 - 0.25)
        // / 0.75, about 0.33.
        newT = _split != 1.0f ? (t - _split) / (1.0f - _split) : 1.0f;
        if (_last == -1) {
            // Jumped over the first part: it still runs, all at once.
            _actions[0]->startWithTarget(_target);
        }
        // The first part is finished at 1 and stopped when control passes to the second; once the
        // second part is running this is skipped.
        if (_last != 1) {
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    }
    FiniteTimeAction* action = _actions[found];
    // A running part that already reports done is not updated again.
    if (found == _last && action->isDone()) {
        return;
    }
    // A part is started only when control moves to it, so each part starts once per pass.
    if (found != _last) {
        action->startWithTarget(_target);
    }
    action->update(newT);
    _last = found;
}

// ---- Spawn ----

Spawn* Spawn::createWithVariableList(FiniteTimeAction* action1, va_list args) {
    const std::vector<FiniteTimeAction*> actions = collect(action1, args);
    return fromList(actions.data(), actions.size());
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (refuseNullPart("Spawn::createWithTwoActions", one, two)) {
        return nullptr;
    }
    return autoreleased(new Spawn(one, two));
}

Spawn* Spawn::fromList(FiniteTimeAction* const* actions, size_t count) {
    return foldPairs<Spawn>(actions, count);
}

Spawn::Spawn(FiniteTimeAction* one, FiniteTimeAction* two) : _one(one), _two(two) {
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    // Both parts are made to last as long as the longer one so one shared progress fits both: with
    // 1 s and 3 s, the 1 s part becomes a Sequence with a 2 s DelayTime and finishes at t = 1/3.
    initWithDuration(std::max(d1, d2));
    if (d1 > d2) {
        _two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        _one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    // Retained after any padding, so the spawn holds the wrapper, which holds the original part;
    // the destructor releases these same two.
    _one->retain();
    _two->retain();
}

Spawn::~Spawn() {
    _one->release();
    _two->release();
}

Spawn* Spawn::clone() const {
    FiniteTimeAction* one = _one->clone();
    FiniteTimeAction* two = _two->clone();
    return one != nullptr && two != nullptr ? createWithTwoActions(one, two) : nullptr;
}

Spawn* Spawn::reverse() const {
    // A padded part is a Sequence, so its reverse puts the delay first and both reversed parts
    // still end together.
    FiniteTimeAction* one = _one->reverse();
    FiniteTimeAction* two = _two->reverse();
    return one != nullptr && two != nullptr ? createWithTwoActions(one, two) : nullptr;
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    // Both parts get the same progress, which works because their durations were made equal.
    _one->update(t);
    _two->update(t);
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (action == nullptr) {
        log("RepeatForever::create: refused, the action is null");
        assert(false && "RepeatForever needs an action");
        return nullptr;
    }
    return autoreleased(new RepeatForever(action));
}

RepeatForever::RepeatForever(ActionInterval* action) : _innerAction(action) {
    // The inner action is held for the whole life of the repeat and released in the destructor.
    action->retain();
}

RepeatForever::~RepeatForever() {
    _innerAction->release();
}

RepeatForever* RepeatForever::clone() const {
    ActionInterval* inner = _innerAction->clone();
    return inner != nullptr ? create(inner) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* inner = _innerAction->reverse();
    return inner != nullptr ? create(inner) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    // Unlike the other intervals, the inner action is stepped with the raw dt rather than updated
    // with a progress.
    _innerAction->step(dt);
    if (!_innerAction->isDone()) {
        return;
    }
    const float duration = _innerAction->getDuration();
    // The time the inner action overshot its end is carried into the next loop: duration 1 and
    // elapsed 1.3 leave 0.3.
    float diff = _innerAction->getElapsed() - duration;
    // An overshoot longer than a whole loop is cut modulo the duration: elapsed 3.5 with duration
    // 1 gives diff 2.5, then 0.5, so whole loops are skipped.
    if (diff > duration) {
        diff = std::fmod(diff, duration);
    }
    // Restarting and then stepping twice puts the inner action at elapsed diff: the first step is
    // its first tick at 0, and the second adds diff.
    _innerAction->startWithTarget(_target);
    _innerAction->step(0.0f); // the first tick: update at 0
    _innerAction->step(diff);
}

// ---- DelayTime ----

DelayTime* DelayTime::create(float duration) {
    return autoreleased(new DelayTime(duration));
}

DelayTime::DelayTime(float duration) {
    initWithDuration(duration);
}

DelayTime* DelayTime::clone() const {
    return create(_duration);
}

DelayTime* DelayTime::reverse() const {
    // The reverse of waiting is an equal wait.
    return create(_duration);
}

// ---- MoveBy and MoveTo ----

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    return autoreleased(new MoveBy(duration, deltaPosition));
}

MoveBy::MoveBy(float duration, const Vec2& deltaPosition) : _positionDelta(deltaPosition) {
    initWithDuration(duration);
}

MoveBy* MoveBy::clone() const {
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const {
    // The reverse moves by the opposite delta over the same time.
    return create(_duration, Vec2(-_positionDelta.x, -_positionDelta.y));
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _startPosition = target->getPosition();
        // _previousPosition records where this action last put the node, and update compares the
        // node's position against it.
        _previousPosition = _startPosition;
    }
}

void MoveBy::update(float t) {
    if (_target == nullptr) {
        return;
    }
    const Vec2& current = _target->getPosition();
    // Movement made by anything else since the last update is folded into the start, so moves add
    // up: start (0,0), delta (10,0); at t 0.5 the node is at (5,0); if something shifts it to
    // (5,3), t 1 gives (10,3).
    _startPosition.add(Vec2(current.x - _previousPosition.x, current.y - _previousPosition.y));
    const Vec2 position(_startPosition.x + _positionDelta.x * t, _startPosition.y + _positionDelta.y * t);
    _target->setPosition(position);
    _previousPosition = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return autoreleased(new MoveTo(duration, position));
}

// Built with a zero delta, because the delta is known only once the node's start position is read.
MoveTo::MoveTo(float duration, const Vec2& position) : MoveBy(duration, Vec2()), _endPosition(position) {}

MoveTo* MoveTo::clone() const {
    return create(_duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    if (target != nullptr) {
        // The delta runs from wherever the node is at start to the end position, e.g. from (2,2)
        // to (10,2) gives (8,0).
        _positionDelta.set(_endPosition.x - _startPosition.x, _endPosition.y - _startPosition.y);
    }
}

// ---- ScaleTo ----

ScaleTo* ScaleTo::create(float duration, float scale) {
    return autoreleased(new ScaleTo(duration, scale));
}

// The one scale is used for all three axes.
ScaleTo::ScaleTo(float duration, float scale) : _endScale(scale, scale, scale) {
    initWithDuration(duration);
}

ScaleTo* ScaleTo::clone() const {
    // Any axis holds the scale given, since all three were set equal.
    return create(_duration, _endScale.x);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    _startScale.set(target->getScaleX(), target->getScaleY(), target->getScaleZ());
    // Each axis keeps its own delta, so unequal start scales all arrive at the same end scale.
    _deltaScale.set(_endScale.x - _startScale.x, _endScale.y - _startScale.y, _endScale.z - _startScale.z);
}

void ScaleTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    _target->setScaleX(_startScale.x + _deltaScale.x * t);
    _target->setScaleY(_startScale.y + _deltaScale.y * t);
    _target->setScaleZ(_startScale.z + _deltaScale.z * t);
}

// ---- Blink ----

Blink* Blink::create(float duration, int32_t blinks) {
    if (blinks < 0) {
        // A negative count is logged and, where the assert does not stop the program, treated as
        // 0.
        log("Blink::create: refused a negative count of blinks (%d); blinking 0 times", blinks);
        assert(false && "Blink needs a count of 0 or more");
        blinks = 0;
    }
    return autoreleased(new Blink(duration, blinks));
}

Blink::Blink(float duration, int32_t blinks) : _times(blinks) {
    initWithDuration(duration);
}

Blink* Blink::clone() const {
    return create(_duration, _times);
}

Blink* Blink::reverse() const {
    return create(_duration, _times);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        // The visibility at start is kept so that stop can restore it.
        _originalState = target->isVisible();
    }
}

void Blink::stop() {
    if (_target != nullptr) {
        // An interrupted or finished blink leaves the node as visible as it was at start.
        _target->setVisible(_originalState);
    }
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (_target == nullptr || isDone()) {
        return;
    }
    // With no blinks the node stays hidden for the whole run, until stop restores it.
    if (_times <= 0) {
        _target->setVisible(false);
        return;
    }
    // Each blink is a slice of the progress, hidden in its first half and visible in its second:
    // with 2 blinks the slice is 0.5, so t 0.1 hides the node and t 0.3 shows it.
    const float slice = 1.0f / static_cast<float>(_times);
    const float m = std::fmod(t, slice);
    _target->setVisible(m > slice * 0.5f);
}

// ---- FadeTo, FadeIn and FadeOut ----

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    // The from opacity given here is replaced by the node's opacity on start.
    return autoreleased(new FadeTo(duration, opacity, 0));
}

FadeTo::FadeTo(float duration, uint8_t toOpacity, uint8_t fromOpacity)
    : _toOpacity(toOpacity), _fromOpacity(fromOpacity) {
    initWithDuration(duration);
}

FadeTo::~FadeTo() {
    // Releases the source that linkBack retained.
    if (_reverseLink != nullptr) {
        _reverseLink->release();
    }
}

FadeTo* FadeTo::clone() const {
    return create(_duration, _toOpacity);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        // A fade always starts from the node's current opacity, not from a fixed value.
        _fromOpacity = target->getOpacity();
    }
}

void FadeTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    // The interpolation is done in float before truncateSaturating converts it to 8 bits; from 255
    // to 0 at t 0.5 the float value is 127.5.
    const float from = _fromOpacity;
    _target->setOpacity(truncateSaturating<uint8_t>(from + (static_cast<float>(_toOpacity) - from) * t));
}

void FadeTo::startLinked(Node* target, uint8_t unlinkedTo) {
    // A linked reverse fades back to the opacity its source last started from: a FadeOut run from
    // 200 reverses into a fade to 200. An unlinked fade goes to the fixed end.
    _toOpacity = _reverseLink != nullptr ? _reverseLink->_fromOpacity : unlinkedTo;
    FadeTo::startWithTarget(target);
}

FadeTo* FadeTo::linkBack(FadeTo* fade, const FadeTo* source) {
    // Retaining changes no state of the source that a run could see.
    fade->_reverseLink = const_cast<FadeTo*>(source);
    // The reverse holds its source until the reverse itself is destroyed, since it reads the
    // source's from opacity at each start.
    fade->_reverseLink->retain();
    return fade;
}

FadeIn* FadeIn::create(float duration) {
    return autoreleased(new FadeIn(duration));
}

// Until a fade first starts, its from opacity is the far end of its path: where its reverse returns.
FadeIn::FadeIn(float duration) : FadeTo(duration, 255, 0) {}

FadeIn* FadeIn::clone() const {
    return create(_duration);
}

FadeTo* FadeIn::reverse() const {
    // The reverse is a FadeOut linked back to this fade-in.
    return linkBack(FadeOut::create(_duration), this);
}

void FadeIn::startWithTarget(Node* target) {
    // Fades to the from opacity of a linked source, else to fully opaque.
    startLinked(target, 255);
}

FadeOut* FadeOut::create(float duration) {
    return autoreleased(new FadeOut(duration));
}

FadeOut::FadeOut(float duration) : FadeTo(duration, 0, 255) {}

FadeOut* FadeOut::clone() const {
    return create(_duration);
}

FadeTo* FadeOut::reverse() const {
    // The reverse is a FadeIn linked back to this fade-out, so it fades up to the opacity the
    // fade-out started from.
    return linkBack(FadeIn::create(_duration), this);
}

void FadeOut::startWithTarget(Node* target) {
    // Fades to the from opacity of a linked source, else to fully transparent.
    startLinked(target, 0);
}

} // namespace kovra
