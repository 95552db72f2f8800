// HTTP answers that wait while the game's window is hidden.
#pragma once

#include "game/shell/HttpFetch.h"

#include <memory>

namespace kovra {

// Wraps the fetcher the game was given. On the phone a game in the background is suspended and hears
// its answers once it is back; here the host still runs queued work while the window is minimised, and
// an internet-time answer may announce a bonus round with a popup and a sound. So while the window is
// hidden answers are kept, and once it shows again they are handed on from the main-thread queue in the
// order they came, before any answer that comes after them. Main thread only.
class ForegroundHttpFetch : public HttpFetch {
public:
    explicit ForegroundHttpFetch(std::unique_ptr<HttpFetch> fetch);
    ~ForegroundHttpFetch() override;

    void get(const std::string& url, Completion completion) override;
    void setWindowShown(bool shown);

private:
    struct Held;

    std::shared_ptr<Held> _held; // shared with the answers, which may come after this is gone
    std::unique_ptr<HttpFetch> _fetch;
};

} // namespace kovra
