// Interval actions, which turn elapsed time into progress: the composites (Sequence, Spawn,
// RepeatForever) and the actions that wait, move, scale, blink and fade.
#pragma once

#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Action.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kovra {

// ---- Base ----

// Turns the time accumulated by step into a ratio from 0 to 1 and hands it to update. The first
// step after a start updates at 0 and drops its time; the step in which the elapsed time reaches
// the duration updates at 1 and finishes the action.
class ActionInterval : public FiniteTimeAction {
public:
    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }
    bool isDone() const override { return _elapsed >= _duration; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    float getElapsed() const { return _elapsed; }

protected:
    ActionInterval() = default;

    // A duration of 0 becomes FLT_EPSILON, so that the ratio is always defined.
    bool initWithDuration(float duration);

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

// An action of duration 0 that does nothing: the second part of a one-action Sequence or Spawn.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;

private:
    ExtraAction() = default;
};

// ---- Composites ----

// Runs one action, then another. The first always receives update(1) before the second starts,
// even when a step jumps past the split. Longer sequences are pairs nested from the left.
class Sequence : public ActionInterval {
public:
    // Sequence::create(a, b, c, nullptr) is ((a, b), c); the list ends at its first null, and a
    // single action is paired with an ExtraAction. Null when the first action is null.
    template <class... Rest> static Sequence* create(FiniteTimeAction* action1, Rest... rest);
    // The same from a C argument list of FiniteTimeAction pointers ending with a null.
    static Sequence* createWithVariableList(FiniteTimeAction* action1, va_list args);
    // Null (refused) when either action is null.
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Sequence() override;

    // Null when a part has no copy (or no reverse).
    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Sequence(FiniteTimeAction* one, FiniteTimeAction* two);
    static Sequence* fromList(FiniteTimeAction* const* actions, size_t count);

    FiniteTimeAction* _actions[2]; // retained
    float _split = 0.0f;           // the first action's share of the duration
    int32_t _last = -1;            // the part updated last: -1 none yet, 0 or 1
};

// Runs two actions at once; the shorter one is padded with a DelayTime to the longer duration.
class Spawn : public ActionInterval {
public:
    // The same list rules as Sequence::create.
    template <class... Rest> static Spawn* create(FiniteTimeAction* action1, Rest... rest);
    static Spawn* createWithVariableList(FiniteTimeAction* action1, va_list args);
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Spawn() override;

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Spawn(FiniteTimeAction* one, FiniteTimeAction* two);
    static Spawn* fromList(FiniteTimeAction* const* actions, size_t count);

    FiniteTimeAction* _one; // retained, padded
    FiniteTimeAction* _two; // retained, padded
};

// Restarts its inner action without end, carrying the time left over from each round into the
// next. Never done; its own duration stays 0.
class RepeatForever : public ActionInterval {
public:
    // Null (refused) for a null action.
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInterval* getInnerAction() const { return _innerAction; }

private:
    explicit RepeatForever(ActionInterval* action);

    ActionInterval* _innerAction; // retained
};

// ---- Property actions ----

// Waits; changes nothing.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;

private:
    explicit DelayTime(float duration);
};

// Moves its target by a displacement. Moves add up: whatever else moves the target meanwhile
// (another move, a direct setPosition) shifts this action's path by as much.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy(float duration, const Vec2& deltaPosition);

    Vec2 _positionDelta;
    Vec2 _startPosition;    // shifted by outside moves
    Vec2 _previousPosition; // the position this action set last
};

// Moves its target to a position; the displacement is measured at each start. Reverses into a
// MoveBy of the displacement of the last start.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);

    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;

private:
    MoveTo(float duration, const Vec2& position);

    Vec2 _endPosition;
};

// Scales its target to one factor on all three axes. Has no reverse.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);

    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    ScaleTo(float duration, float scale);

    Vec3 _startScale; // read from the target at start
    Vec3 _endScale;
    Vec3 _deltaScale;
};

// Blinks its target a number of times, hidden in the first half of each blink and shown in the
// second; stopping restores the visibility the target had at start.
class Blink : public ActionInterval {
public:
    // A negative count is refused and taken as 0 (hidden until the blink stops).
    static Blink* create(float duration, int32_t blinks);

    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Blink(float duration, int32_t blinks);

    int32_t _times;
    bool _originalState = false; // the target's visibility at start
};

// Fades its target's opacity to a value from wherever it is at start. Has no reverse.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    ~FadeTo() override;

    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo(float duration, uint8_t toOpacity, uint8_t fromOpacity);

    // Fades toward the opacity the linked fade started from, or toward unlinkedTo without a link.
    void startLinked(Node* target, uint8_t unlinkedTo);
    // Makes fade the reverse of source; returns fade.
    static FadeTo* linkBack(FadeTo* fade, const FadeTo* source);

    uint8_t _toOpacity;
    uint8_t _fromOpacity; // read from the target at start
    // The fade this one is the reverse of. Retained, so that it is still there when this one
    // starts, however long after the source ran and was dropped.
    FadeTo* _reverseLink = nullptr;
};

// Fades to 255, or back to where the fade it reverses started.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    FadeIn* clone() const override;
    // A FadeOut that returns to the opacity this fade starts from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    explicit FadeIn(float duration);
};

// Fades to 0, or back to where the fade it reverses started.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    FadeOut* clone() const override;
    // A FadeIn that returns to the opacity this fade starts from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    explicit FadeOut(float duration);
};

// ---- Templates ----

template <class... Rest> Sequence* Sequence::create(FiniteTimeAction* action1, Rest... rest) {
    static_assert((std::is_convertible_v<Rest, FiniteTimeAction*> && ...), "a sequence holds actions");
    FiniteTimeAction* const actions[] = {action1, static_cast<FiniteTimeAction*>(rest)...};
    return fromList(actions, 1 + sizeof...(rest));
}

template <class... Rest> Spawn* Spawn::create(FiniteTimeAction* action1, Rest... rest) {
    static_assert((std::is_convertible_v<Rest, FiniteTimeAction*> && ...), "a spawn holds actions");
    FiniteTimeAction* const actions[] = {action1, static_cast<FiniteTimeAction*>(rest)...};
    return fromList(actions, 1 + sizeof...(rest));
}

} // namespace kovra
