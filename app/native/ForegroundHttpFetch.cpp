// Holding HTTP answers while the window is hidden.
#include "app/native/ForegroundHttpFetch.h"

#include "engine/core/MainThreadQueue.h"

#include <functional>
#include <utility>
#include <vector>

namespace kovra {

struct ForegroundHttpFetch::Held {
    bool windowShown = true;
    std::vector<std::function<void()>> answers; // kept while the window is hidden
};

ForegroundHttpFetch::ForegroundHttpFetch(std::unique_ptr<HttpFetch> fetch)
    : _held(std::make_shared<Held>()), _fetch(std::move(fetch)) {}

ForegroundHttpFetch::~ForegroundHttpFetch() = default;

void ForegroundHttpFetch::get(const std::string& url, Completion completion) {
    _fetch->get(url, [held = std::weak_ptr<Held>(_held), completion](const HttpResult& result) {
        const std::shared_ptr<Held> alive = held.lock();
        if (!alive) {
            return;
        }
        if (alive->windowShown) {
            completion(result);
            return;
        }
        alive->answers.push_back([completion, result] { completion(result); });
    });
}

void ForegroundHttpFetch::setWindowShown(bool shown) {
    _held->windowShown = shown;
    if (!shown) {
        return;
    }
    std::vector<std::function<void()>> answers = std::exchange(_held->answers, {});
    for (std::function<void()>& answer : answers) {
        MainThreadQueue::shared().post([held = std::weak_ptr<Held>(_held), answer = std::move(answer)] {
            if (held.lock()) {
                answer();
            }
        });
    }
}

} // namespace kovra
