// The rating panel's pages: the question, the stars, the thanks.
#include "app/native/overlay/RatingView.h"

#include "app/native/RatingPrompt.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "game/shell/AnalyticsSink.h"

#include <new>

namespace kovra {
namespace {

// Five star buttons, labelled "1" to "5" by the loop in showStars; the number a button shows is
// the number passed to rate.
constexpr int kStarCount = 5;

} // namespace

RatingView* RatingView::create(RatingPrompt& prompt, AnalyticsSink& analytics,
                               std::function<void()> sendFeedback) {
    // With nothrow, a failed allocation gives null instead of throwing; a view whose build fails
    // is deleted here, and deleting null does nothing.
    auto* view = new (std::nothrow) RatingView();
    if (view != nullptr && view->build(prompt, analytics, std::move(sendFeedback))) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool RatingView::build(RatingPrompt& prompt, AnalyticsSink& analytics, std::function<void()> sendFeedback) {
    _prompt = &prompt;
    _analytics = &analytics;
    _sendFeedback = std::move(sendFeedback);
    // The members are stored before the page is built, so the button actions below already find
    // them set.
    if (!initWithTitle("RATE KOVRA 2")) {
        return false;
    }
    addText(kQuestion);
    addButton("RATE", [this] { showStars(); });
    addButton("LATER", [this] { cancel(); });
    addButton("NO THANKS", [this] {
        // Marking the answer first keeps a later cancel (Escape) from turning the decline into a
        // reminder.
        _answered = true;
        _prompt->decline();
        close();
    });
    return true;
}

void RatingView::showStars() {
    clearPage();
    addText("How many stars?");
    for (int stars = 1; stars <= kStarCount; ++stars) {
        addButton(std::to_string(stars), [this, stars] { rate(stars); });
    }
}

void RatingView::rate(int stars) {
    _answered = true;
    _prompt->rate(stars);
    _analytics->event("Rating", "Stars", "", stars);
    clearPage();
    addText("Thank you!");
    if (_sendFeedback) {
        addText("Tell us more on the feedback page?");
        addButton("SEND FEEDBACK", [this] {
            // The action is copied out before close() takes the view out of the host, so the call
            // does not read the view's member afterwards.
            const std::function<void()> sendFeedback = _sendFeedback;
            close();
            sendFeedback();
        });
    }
    addButton("CLOSE", [this] { close(); });
}

// Closing without an answer is "later".
void RatingView::cancel() {
    // Only an unanswered prompt is put off; after rating or NO THANKS, closing just closes.
    if (!_answered) {
        _answered = true;
        _prompt->remindLater();
    }
    close();
}

} // namespace kovra
