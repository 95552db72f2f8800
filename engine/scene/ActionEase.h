// Easing: wrappers that reshape the progress of another interval action, and their curves.
#pragma once

#include "engine/scene/ActionInterval.h"

namespace kovra {

namespace tweenfunc {

// time raised to 1 / rate: fast at first, slowing toward the end for rates above 1.
float easeOut(float time, float rate);

} // namespace tweenfunc

// Runs an inner action over the same duration, updating (never stepping) it with a reshaped
// progress. The plain wrapper passes the progress unchanged and has no copy and no reverse.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;

    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    virtual ActionInterval* getInnerAction() const { return _inner; }

protected:
    ActionEase() = default;

    // Takes the inner action's duration and retains it; false (refused) for a null action.
    bool initWithAction(ActionInterval* action);

    ActionInterval* _inner = nullptr; // retained
};

// An ease whose curve has one parameter.
class EaseRateAction : public ActionEase {
public:
    float getRate() const { return _rate; }
    void setRate(float rate) { _rate = rate; }

protected:
    EaseRateAction() = default;

    float _rate = 0.0f;
};

// Eases with tweenfunc::easeOut. Reverses into the ease of the inner reverse with the inverse
// rate, or null when the inner action has no reverse.
class EaseOut : public EaseRateAction {
public:
    // Null (refused) for a null action.
    static EaseOut* create(ActionInterval* action, float rate);

    EaseOut* clone() const override;
    EaseOut* reverse() const override;
    void update(float t) override;

private:
    EaseOut() = default;
};

} // namespace kovra
