// MusicSourceThread: the one thread of a device that makes every OpenAL call on the music players'
// sources and buffers, with the music's context current on it from its start to its end.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kovra {

// The one owner of music's OpenAL objects. A player makes, queues, polls and deletes its source and
// buffers only as a client of this thread (attach, post, the passes, detach), and the thread holds
// the music's context current for its whole life and no other: so no call of a player reaches the
// effects' context (the process's current one), and none is made once the player has been detached
// or the device has closed. Work is handed over in order and not waited for: the caller never waits
// on OpenAL, whatever it costs the thread; the thread itself never waits on a file or a decoder
// (MusicDecodePool does that).
//
// The thread runs while a client is attached: it starts with the first, and ends a quarter of a
// second after the last one left unless another came meanwhile (a track change ends a track and
// starts the next at once). Closing releases every client and ends it for good, as does the
// process's exit (before OpenAL Soft's own teardown), whatever devices are still open then.
class MusicSourceThread {
public:
    // One player's OpenAL objects, as the thread serves them.
    class Client {
    public:
        virtual ~Client() = default;
        // Makes the objects; false when OpenAL refuses (what was made is deleted).
        virtual bool make() = 0;
        // The objects could not be made, or the music's context could not be had: no output.
        virtual void refused() = 0;
        // Keeps the source fed and started; true while it plays, for the thread to come round again
        // after the poll interval.
        virtual bool serve() = 0;
        // Deletes the objects: the player ended, or the device closes.
        virtual void release() = 0;
    };

    // `enterMusicContext` makes the music's context current on the calling thread only; false
    // where OpenAL cannot.
    explicit MusicSourceThread(std::function<bool()> enterMusicContext);
    // Closes.
    ~MusicSourceThread();
    MusicSourceThread(const MusicSourceThread&) = delete;
    MusicSourceThread& operator=(const MusicSourceThread&) = delete;

    // Hands the client over: its objects are made on the thread, and served from then on, or it is
    // refused there. False (and the client not kept) once the thread is closed or cannot start.
    bool attach(const std::shared_ptr<Client>& client);
    // Hands the client's end over: its objects are deleted on the thread and the client let go.
    void detach(const std::shared_ptr<Client>& client);
    // Hands the work over to run on the thread after what was handed over before; false, and never
    // run, once closed.
    bool post(std::function<void()> work);
    // Runs the work on the thread and returns once it has run; false, and not run, once closed.
    bool call(const std::function<void()>& work);
    // Has the thread run what was handed over and serve every client, and waits for it: a loopback
    // device's mix then hears what its callers asked for. Nothing when the thread is not running.
    void pass();
    // A pass soon: a client has something to queue. Any thread.
    void wake();
    // Releases every client and ends the thread for good: no OpenAL call is made after it returns.
    void close();

    // Whether the calling thread is a music thread (of any device).
    static bool isCurrent();

private:
    // A caller waiting for its work to run.
    struct Waiter {
        bool done = false;
        bool ran = false;
    };
    struct Task {
        std::function<void()> work;
        std::function<void()> refused; // run instead when the thread has no context
        Waiter* waiter = nullptr;
    };

    bool queue(Task task);
    void loop();
    void runTasks(std::unique_lock<std::mutex>& lock, bool entered);
    bool serveClients();
    bool linger(std::unique_lock<std::mutex>& lock);

    std::function<bool()> _enterMusicContext;
    std::mutex _mutex; // guards everything below
    std::condition_variable _changed;
    std::deque<Task> _tasks;
    std::vector<std::shared_ptr<Client>> _clients; // changed on the thread only
    pid_t _process = 0;                            // of the running thread: a forked child has none
    bool _running = false;
    bool _woken = false;
    bool _closed = false;
};

} // namespace kovra
