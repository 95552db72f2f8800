// Services the bus tests own on the private session bus of dbus-run-session: a notification server and
// the desktop portal's OpenURI, each recording what it is asked on a thread of its own.
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kovra::test {

// Owns a well-known name with one object, answering on its own connection and thread until destroyed.
// ok() is false when the name could not be taken (someone else owns it: not a private bus).
class BusServiceThread {
public:
    BusServiceThread(const char* name, const char* path, const char* interface, const sd_bus_vtable* vtable,
                     void* userData);
    ~BusServiceThread();
    BusServiceThread(const BusServiceThread&) = delete;
    BusServiceThread& operator=(const BusServiceThread&) = delete;

    bool ok() const { return _ok; }

private:
    void serve(const char* name, const char* path, const char* interface, const sd_bus_vtable* vtable,
               void* userData);

    std::atomic<bool> _ready{false};
    std::atomic<bool> _ok{false};
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

class FakeNotificationServer {
public:
    struct Notice {
        std::string appName;
        std::string summary;
        std::string body;
        int expiry = 0;
    };

    explicit FakeNotificationServer(std::vector<std::string> capabilities = {"body"});

    bool ok() const { return _service.ok(); }
    std::vector<Notice> notices() const;

private:
    static const sd_bus_vtable* vtable();
    static int notify(sd_bus_message* call, void* self, sd_bus_error* error);
    static int listCapabilities(sd_bus_message* call, void* self, sd_bus_error* error);

    mutable std::mutex _mutex;
    std::vector<std::string> _capabilities;
    std::vector<Notice> _notices;
    BusServiceThread _service; // last: answers only while the rest exists
};

class FakePortal {
public:
    FakePortal();

    bool ok() const { return _service.ok(); }
    std::vector<std::string> uris() const;

private:
    static const sd_bus_vtable* vtable();
    static int openUri(sd_bus_message* call, void* self, sd_bus_error* error);

    mutable std::mutex _mutex;
    std::vector<std::string> _uris;
    BusServiceThread _service; // last
};

} // namespace kovra::test
