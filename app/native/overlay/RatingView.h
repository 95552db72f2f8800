// The rating prompt's panel.
#pragma once

#include "app/native/overlay/OverlayView.h"

#include <functional>

class AnalyticsSink;

namespace kovra {

class RatingPrompt;

// "Enjoying Kovra 2? Rate it!" with RATE, LATER and NO THANKS. RATE offers one to five stars; the choice
// is kept, written to the analytics ("Rating", "Stars", "", n), and answered with thanks and, when the
// feedback page may be opened, SEND FEEDBACK. LATER (and Escape) asks again in two days; NO THANKS
// never again.
class RatingView : public OverlayView {
public:
    static constexpr const char* kQuestion = "Enjoying Kovra 2? Rate it!";

    // sendFeedback is empty when the feedback page may not be opened.
    static RatingView* create(RatingPrompt& prompt, AnalyticsSink& analytics,
                              std::function<void()> sendFeedback);

    void cancel() override;

private:
    bool build(RatingPrompt& prompt, AnalyticsSink& analytics, std::function<void()> sendFeedback);
    void showStars();
    void rate(int stars);

    RatingPrompt* _prompt = nullptr;
    AnalyticsSink* _analytics = nullptr;
    std::function<void()> _sendFeedback;
    bool _answered = false;
};

} // namespace kovra
