// Opening addresses through the desktop portal over the session bus, else through the desktop's opener.
#pragma once

#include "app/native/desktop/JobThread.h"
#include "app/native/desktop/UrlLauncher.h"

#include <memory>

namespace kovra {

class SessionBus;

// Asks org.freedesktop.portal.OpenURI on a worker thread. When no portal answers, the fallback (the
// host's opener, which starts a program with the address as its one argument, never through a shell)
// is tried on the main thread. The answer says whether either took the address.
class PortalUrlLauncher : public UrlLauncher {
public:
    using Fallback = std::function<bool(const std::string& url)>;

    explicit PortalUrlLauncher(Fallback fallback);
    ~PortalUrlLauncher() override;

    void open(const std::string& url, Answer answer) override;

private:
    bool askPortal(const std::string& url);

    Fallback _fallback;
    std::shared_ptr<bool> _alive;
    std::unique_ptr<SessionBus> _bus; // the worker's
    JobThread _worker;                // last: stops before the rest goes
};

} // namespace kovra
