// The fake notification server and portal.
#include "tests/app/bus/FakeBusServices.h"

#include <chrono>

namespace kovra::test {
namespace {

// The longest one sd_bus_wait blocks when nothing arrives (20 ms). It is also about the longest
// the destructor waits for the loop to notice _stopping.
constexpr uint64_t kWaitMicroseconds = 20000;

} // namespace

// ---- The service thread ----

BusServiceThread::BusServiceThread(const char* name, const char* path, const char* interface,
                                   const sd_bus_vtable* vtable, void* userData) {
    // The lambda copies the pointers. The fakes pass string literals, static tables and themselves
    // as userData, and each fake owns its service thread, which is joined when that member is
    // destroyed.
    _thread = std::thread([=, this] { serve(name, path, interface, vtable, userData); });
    // Spins until serve has tried to connect and claim the name. That way ok() is settled, and on
    // success the name is owned, before the constructor returns.
    while (!_ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

BusServiceThread::~BusServiceThread() {
    // The join waits for serve to finish its current process or wait call, then close the bus.
    _stopping = true;
    _thread.join();
}

void BusServiceThread::serve(const char* name, const char* path, const char* interface,
                             const sd_bus_vtable* vtable, void* userData) {
    sd_bus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    // Connects to the user bus, which under dbus-run-session is the private one. The object is
    // registered before the name is requested, so no call reaches the name before its methods
    // exist. Each step runs only if the one before succeeded.
    const bool opened = sd_bus_open_user(&bus) >= 0 &&
                        sd_bus_add_object_vtable(bus, &slot, path, interface, vtable, userData) >= 0 &&
                        sd_bus_request_name(bus, name, 0) >= 0;
    // _ok is set before _ready, so the constructor, once released by _ready, reads the final
    // answer.
    _ok = opened;
    _ready = true;
    // When opening failed, the loop is skipped and the thread goes straight to cleanup.
    while (opened && !_stopping) {
        // A positive result means a message was handled and more may be queued, so the loop goes
        // round without waiting. Zero means nothing is pending, and a negative result ends the
        // service.
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) {
            break;
        }
        if (processed == 0) {
            sd_bus_wait(bus, kWaitMicroseconds);
        }
    }
    // Dropping the slot unregisters the object; flush_close_unref sends any queued replies before
    // closing.
    sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus);
}

// ---- Notification server ----

FakeNotificationServer::FakeNotificationServer(std::vector<std::string> capabilities)
    : _capabilities(std::move(capabilities)),
      _service("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
               "org.freedesktop.Notifications", vtable(), this) {}

// A function-local static, so the table outlives every registration that points to it.
const sd_bus_vtable* FakeNotificationServer::vtable() {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &FakeNotificationServer::notify,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetCapabilities", "", "as", &FakeNotificationServer::listCapabilities,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    return table;
}

// Reads Notify's arguments in the spec's order: app name, replaced id, icon, summary and body,
// then actions and hints (skipped), then the expiry.
int FakeNotificationServer::notify(sd_bus_message* call, void* self, sd_bus_error*) {
    auto* server = static_cast<FakeNotificationServer*>(self);
    const char* appName = nullptr;
    uint32_t replaces = 0;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    int result = sd_bus_message_read(call, "susss", &appName, &replaces, &icon, &summary, &body);
    if (result >= 0) {
        result = sd_bus_message_skip(call, "asa{sv}");
    }
    int32_t expiry = 0;
    if (result >= 0) {
        result = sd_bus_message_read(call, "i", &expiry);
    }
    // Any read failure is returned as the call's error, and no notice is recorded.
    if (result < 0) {
        return result;
    }
    std::uint32_t id = 0;
    {
        // Runs on the service thread while the test calls notices() on its own thread, hence the
        // lock.
        const std::lock_guard<std::mutex> lock(server->_mutex);
        server->_notices.push_back({appName, summary, body, expiry});
        // The reply id is the notice's 1-based position: the first notice gets 1, the second 2, so
        // no id is zero.
        id = static_cast<std::uint32_t>(server->_notices.size());
    }
    return sd_bus_reply_method_return(call, "u", id);
}

int FakeNotificationServer::listCapabilities(sd_bus_message* call, void* self, sd_bus_error*) {
    auto* server = static_cast<FakeNotificationServer*>(self);
    sd_bus_message* reply = nullptr;
    // Builds the reply as an array of strings, each step only while all earlier ones succeeded, so
    // the first failure skips the rest and is returned.
    int result = sd_bus_message_new_method_return(call, &reply);
    if (result >= 0) {
        result = sd_bus_message_open_container(reply, 'a', "s");
    }
    for (const std::string& capability : server->_capabilities) {
        if (result >= 0) {
            result = sd_bus_message_append(reply, "s", capability.c_str());
        }
    }
    if (result >= 0) {
        result = sd_bus_message_close_container(reply);
    }
    if (result >= 0) {
        // A null bus sends the reply on the bus the call came from.
        result = sd_bus_send(nullptr, reply, nullptr);
    }
    // The reply is unreferenced on every path, whether it was sent or not.
    sd_bus_message_unref(reply);
    return result;
}

// Copies the list under the lock, so the caller reads it without racing the service thread.
std::vector<FakeNotificationServer::Notice> FakeNotificationServer::notices() const {
    const std::lock_guard<std::mutex> lock(_mutex);
    return _notices;
}

// ---- Portal ----

FakePortal::FakePortal()
    : _service("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
               "org.freedesktop.portal.OpenURI", vtable(), this) {}

const sd_bus_vtable* FakePortal::vtable() {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("OpenURI", "ssa{sv}", "o", &FakePortal::openUri, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    return table;
}

int FakePortal::openUri(sd_bus_message* call, void* self, sd_bus_error*) {
    auto* portal = static_cast<FakePortal*>(self);
    const char* parent = nullptr;
    const char* uri = nullptr;
    // Reads the parent window and the address; the options dictionary is left unread.
    const int result = sd_bus_message_read(call, "ss", &parent, &uri);
    if (result < 0) {
        return result;
    }
    {
        const std::lock_guard<std::mutex> lock(portal->_mutex);
        portal->_uris.emplace_back(uri);
    }
    // Answers at once with a request object path; no Response signal is ever emitted.
    return sd_bus_reply_method_return(call, "o", "/org/freedesktop/portal/desktop/request/1_1/kovra");
}

std::vector<std::string> FakePortal::uris() const {
    const std::lock_guard<std::mutex> lock(_mutex);
    return _uris;
}

} // namespace kovra::test
