// OpenURI on the desktop portal, with the host's opener as the fallback.
#include "app/native/desktop/PortalUrlLauncher.h"

#include "app/native/desktop/SessionBus.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

namespace kovra {
namespace {

// Well-known bus name, object path and interface of the freedesktop desktop portal.
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kOpenUriInterface = "org.freedesktop.portal.OpenURI";

} // namespace

// _alive is only watched through weak pointers; it is freed with the launcher, after _worker,
// declared last, has stopped.
PortalUrlLauncher::PortalUrlLauncher(Fallback fallback)
    : _fallback(std::move(fallback)), _alive(std::make_shared<bool>(true)),
      _worker(
          [this] {
              std::string error;
              // The error text is dropped: without a bus _bus stays null, every askPortal returns
              // false, and each address goes to the fallback.
              _bus = SessionBus::open(error);
          },
          [this] { _bus.reset(); }) {}

PortalUrlLauncher::~PortalUrlLauncher() = default;

void PortalUrlLauncher::open(const std::string& url, Answer answer) {
    _worker.post([this, url, answer = std::move(answer)] {
        const bool byPortal = askPortal(url);
        // The portal's result crosses to the main thread, where the fallback and the answer run;
        // the weak pointer makes the callback a no-op once the launcher is gone, so this is used
        // only while it lives.
        MainThreadQueue::shared().post([alive = std::weak_ptr<bool>(_alive), this, url, answer, byPortal] {
            if (!alive.lock()) {
                return;
            }
            // The fallback is tried only when the portal refused; a missing fallback counts as not
            // opened.
            const bool opened = byPortal || (_fallback && _fallback(url));
            if (answer) {
                answer(opened);
            }
        });
    });
}

// Runs on the worker.
bool PortalUrlLauncher::askPortal(const std::string& url) {
    if (!_bus) {
        return false;
    }
    sd_bus_error callError = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // Signature ssa{sv}: an empty parent-window string, the address, and an options dictionary
    // with zero entries; the call blocks the worker for at most the bus's call limit.
    const int result = sd_bus_call_method(_bus->get(), kPortalName, kPortalPath, kOpenUriInterface, "OpenURI",
                                          &callError, &reply, "ssa{sv}", "", url.c_str(), 0);
    if (result < 0) {
        log("openURL: no desktop portal took the address (%s)",
            SessionBus::describe(callError, result).c_str());
    }
    // Both are released on either path; an unset error and a null reply are accepted by these
    // calls.
    sd_bus_error_free(&callError);
    sd_bus_message_unref(reply);
    // Success means the portal answered the call without error; the reply's body is not read.
    return result >= 0;
}

} // namespace kovra
