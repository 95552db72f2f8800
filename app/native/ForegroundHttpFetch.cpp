// Holding HTTP answers while the window is hidden.
#include "app/native/ForegroundHttpFetch.h"

#include "engine/core/MainThreadQueue.h"

#include <deque>
#include <functional>
#include <utility>

namespace kovra {

struct ForegroundHttpFetch::Held {
    // Hands the kept answers on in order, stopping where one hides the window again.
    static void flush(const std::weak_ptr<Held>& held);
    // The oldest kept answer, taken out; empty when the fetcher is gone, the window hidden or none kept.
    static std::function<void()> takeNext(const std::weak_ptr<Held>& held);

    bool windowShown = true;
    std::deque<std::function<void()>> answers; // kept until the window shows and a flush hands them on
};

void ForegroundHttpFetch::Held::flush(const std::weak_ptr<Held>& held) {
    while (const std::function<void()> answer = takeNext(held)) {
        answer();
    }
}

std::function<void()> ForegroundHttpFetch::Held::takeNext(const std::weak_ptr<Held>& held) {
    const std::shared_ptr<Held> alive = held.lock();
    if (!alive || !alive->windowShown || alive->answers.empty()) {
        return {};
    }
    std::function<void()> answer = std::move(alive->answers.front());
    alive->answers.pop_front();
    return answer;
}

ForegroundHttpFetch::ForegroundHttpFetch(std::unique_ptr<HttpFetch> fetch)
    : _held(std::make_shared<Held>()), _fetch(std::move(fetch)) {}

ForegroundHttpFetch::~ForegroundHttpFetch() = default;

// An answer that finds others kept joins their end, even with the window shown: it was queued before a
// flush of them could run, and must not overtake them.
void ForegroundHttpFetch::get(const std::string& url, Completion completion) {
    _fetch->get(url, [held = std::weak_ptr<Held>(_held), completion](const HttpResult& result) {
        const std::shared_ptr<Held> alive = held.lock();
        if (!alive) {
            return;
        }
        if (alive->windowShown && alive->answers.empty()) {
            completion(result);
            return;
        }
        alive->answers.push_back([completion, result] { completion(result); });
    });
}

void ForegroundHttpFetch::setWindowShown(bool shown) {
    _held->windowShown = shown;
    if (shown && !_held->answers.empty()) {
        MainThreadQueue::shared().post([held = std::weak_ptr<Held>(_held)] { Held::flush(held); });
    }
}

} // namespace kovra
