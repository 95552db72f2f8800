// The music thread: work handed over in order, passes over the players' sources, and the end of every
// music thread before the process's own.
#include "engine/audio/linux/MusicSourceThread.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alc.h>
#include <AL/alext.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace kovra {
namespace {

// While a track plays, the thread comes round this often to take off what played and queue what was
// decoded; four buffers of 8192 frames hold 0.7 s at 44.1 kHz.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
// With no player left the thread waits this long for the next one, which a track change makes at
// once, before it ends.
constexpr auto kLinger = std::chrono::milliseconds(250);

thread_local const MusicSourceThread* t_current = nullptr;

// Every music thread of the process, closed when it exits: OpenAL Soft tears itself down after the
// handlers registered with atexit have run, and aborts on a call made meanwhile. Never destroyed:
// devices may close while statics are being destroyed.
struct Registry {
    std::mutex mutex;
    std::vector<MusicSourceThread*> threads;
};

void closeEveryThread();

Registry& registry() {
    static Registry* const shared = [] {
        std::atexit(closeEveryThread);
        return new Registry;
    }();
    return *shared;
}

void closeEveryThread() {
    Registry& shared = registry();
    const std::lock_guard lock(shared.mutex);
    for (MusicSourceThread* thread : shared.threads) {
        thread->close();
    }
}

} // namespace

MusicSourceThread::MusicSourceThread(std::function<bool()> enterMusicContext)
    : _enterMusicContext(std::move(enterMusicContext)) {
    Registry& shared = registry();
    const std::lock_guard lock(shared.mutex);
    shared.threads.push_back(this);
}

MusicSourceThread::~MusicSourceThread() {
    close();
    Registry& shared = registry();
    const std::lock_guard lock(shared.mutex);
    std::erase(shared.threads, this);
}

bool MusicSourceThread::isCurrent() {
    return t_current != nullptr;
}

bool MusicSourceThread::attach(const std::shared_ptr<Client>& client) {
    const auto refused = [client] {
        client->refused();
    };
    return queue({[this, client, refused] {
                      if (!client->make()) {
                          refused();
                          return;
                      }
                      const std::lock_guard lock(_mutex);
                      _clients.push_back(client);
                  },
                  refused});
}

void MusicSourceThread::detach(const std::shared_ptr<Client>& client) {
    post([this, client] {
        const auto found = std::ranges::find(_clients, client);
        if (found == _clients.end()) {
            return;
        }
        client->release();
        const std::lock_guard lock(_mutex);
        _clients.erase(found);
    });
}

bool MusicSourceThread::post(std::function<void()> work) {
    return queue({std::move(work), nullptr});
}

bool MusicSourceThread::call(const std::function<void()>& work) {
    if (t_current == this) {
        work();
        return true;
    }
    Waiter waiter;
    if (!queue({[&work] { work(); }, nullptr, &waiter})) {
        return false;
    }
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [&waiter] { return waiter.done; });
    return waiter.ran;
}

void MusicSourceThread::pass() {
    {
        const std::lock_guard lock(_mutex);
        if (!_running || _closed || t_current == this) {
            return;
        }
    }
    call([this] { serveClients(); });
}

// Queues the task, starting the thread when it is not running; false once closed or when it
// cannot start.
bool MusicSourceThread::queue(Task task) {
    const std::lock_guard lock(_mutex);
    if (_closed) {
        return false;
    }
    _tasks.push_back(std::move(task));
    _changed.notify_all();
    if (_running) {
        return true;
    }
    try {
        std::thread(&MusicSourceThread::loop, this).detach();
    } catch (const std::system_error&) {
        _tasks.pop_back();
        return false;
    }
    _running = true;
    _process = ::getpid();
    return true;
}

void MusicSourceThread::wake() {
    const std::lock_guard lock(_mutex);
    _woken = true;
    _changed.notify_all();
}

void MusicSourceThread::close() {
    const auto releaseAll = [this] {
        for (const std::shared_ptr<Client>& client : _clients) {
            client->release();
        }
        std::vector<std::shared_ptr<Client>> gone;
        const std::lock_guard lock(_mutex);
        gone.swap(_clients);
    };
    std::unique_lock lock(_mutex);
    if (_closed) {
        return;
    }
    _closed = true;
    // A process forked while the thread ran has no such thread.
    if (_running && _process == ::getpid()) {
        _tasks.push_back({releaseAll, nullptr, nullptr});
        _changed.notify_all();
        _changed.wait(lock, [this] { return !_running; });
    }
}

void MusicSourceThread::loop() {
    t_current = this;
    const bool entered = _enterMusicContext();
    std::unique_lock lock(_mutex);
    for (;;) {
        runTasks(lock, entered);
        if (!entered || (_clients.empty() && !linger(lock))) {
            break;
        }
        if (_clients.empty()) {
            continue;
        }
        lock.unlock();
        const bool playing = serveClients();
        lock.lock();
        const auto due = [this] {
            return !_tasks.empty() || _woken;
        };
        if (playing) {
            _changed.wait_for(lock, kPollInterval, due);
        } else {
            _changed.wait(lock, due);
        }
        _woken = false;
    }
    // The last OpenAL call of the thread, before anyone learns that it ended.
    if (entered) {
        alcSetThreadContext(nullptr);
    }
    t_current = nullptr;
    _running = false;
    _changed.notify_all();
}

// Whether work came before the thread, left without a player, gave up waiting for the next one.
bool MusicSourceThread::linger(std::unique_lock<std::mutex>& lock) {
    return !_closed && _changed.wait_for(lock, kLinger, [this] { return !_tasks.empty() || _closed; }) &&
           !_tasks.empty();
}

// Without the music's context a task's work cannot run: what it hands over is refused instead.
void MusicSourceThread::runTasks(std::unique_lock<std::mutex>& lock, bool entered) {
    while (!_tasks.empty()) {
        Task task = std::move(_tasks.front());
        _tasks.pop_front();
        lock.unlock();
        if (entered) {
            task.work();
        } else if (task.refused) {
            task.refused();
        }
        task = {nullptr, nullptr, task.waiter};
        lock.lock();
        if (task.waiter != nullptr) {
            task.waiter->done = true;
            task.waiter->ran = entered;
        }
        _changed.notify_all();
    }
}

bool MusicSourceThread::serveClients() {
    bool playing = false;
    for (const std::shared_ptr<Client>& client : _clients) {
        playing = client->serve() || playing;
    }
    return playing;
}

} // namespace kovra
