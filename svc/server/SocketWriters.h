// Writing the sessions' frames to their sockets on threads of their own, for a service whose one
// loop cannot also make every send (on loopback each send carries the receiving end's work too).
// The loop hands each session's bytes over once a turn, a lock per writer per turn and never one
// per frame, and wakes only a writer that is waiting; a session always goes to the same writer, so its bytes
// stay in order. A writer that fell behind takes several turns at once and sends each session's bytes from
// all of them with one call, so that it catches up instead of falling further behind. A writer owns a
// socket's descriptor from its session's last bytes on and closes it; the loop can count those still
// open and be woken when they close.
#pragma once

#include <sys/uio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kovra::svc {

// Bytes handed to a writer and not yet sent, read by the loop for its queue limits.
using UnsentBytes = std::shared_ptr<std::atomic<std::size_t>>;

class SocketWriters {
public:
    explicit SocketWriters(int threads);
    ~SocketWriters();
    SocketWriters(const SocketWriters&) = delete;
    SocketWriters& operator=(const SocketWriters&) = delete;

    // Queues a copy of the bytes for the session's socket; they go out at the next handOver().
    void write(std::uint64_t session, int fd, std::span<const std::uint8_t> bytes, const UnsentBytes& unsent);
    // The session is done: what it has queued is sent as far as the socket takes it, then the
    // descriptor is closed. The caller no longer touches it.
    void close(std::uint64_t session, int fd);
    // Gives the turn's work to the threads.
    void handOver();
    // Whether the session's writer was waiting for work when last seen; handing it work then costs a
    // wake-up, which a few sends cost less than.
    bool idleFor(std::uint64_t session) { return writerOf(session).asleep.load(std::memory_order_relaxed); }
    // Descriptors handed to close() that no writer has closed yet.
    std::size_t closing() const { return _closing.load(); }
    // An eventfd that becomes readable when a writer closes a descriptor after notifyOnClose(); the
    // caller reads it. Ask first, then look at closing(): a close in between still tells.
    int closedEvent() const { return _closedEvent; }
    void notifyOnClose() { _notifyOnClose.store(true); }

private:
    // A turn's work for one writer: every session's bytes in one buffer, so that a turn allocates
    // nothing once the buffers have grown (they go back and forth between the loop and the writer).
    struct Job {
        std::uint64_t session = 0;
        int fd = -1;
        std::size_t offset = 0; // of its bytes in the turn's buffer
        std::size_t length = 0;
        UnsentBytes unsent;
        bool close = false;
    };
    struct Turn {
        std::vector<std::uint8_t> bytes;
        std::vector<Job> jobs;
        bool empty() const { return jobs.empty(); }
        void clear() {
            bytes.clear();
            jobs.clear();
        }
    };
    struct Socket {
        int fd = -1;
        std::vector<std::uint8_t> backlog; // what it could not take yet, sent when it is writable
        std::size_t sent = 0;              // of the backlog
        UnsentBytes unsent;
        bool watched = false; // for EPOLLOUT
        bool broken = false;  // a send failed; the loop will see the connection go
    };
    struct Writer {
        std::thread thread;
        std::mutex mutex;
        Turn handed;   // under the mutex
        Turn turn;     // the loop's, until handOver()
        int wake = -1; // an eventfd
        int epoll = -1;
        bool stopping = false; // under the mutex
        // Written under the mutex: waits for a wake, so handOver() must give one.
        std::atomic<bool> asleep = false;
        std::unordered_map<std::uint64_t, Socket> sockets;
        std::vector<std::pair<std::uint64_t, std::size_t>> order; // a turn's jobs by session, reused
        std::vector<iovec> pieces;                                // one session's bytes in a turn, reused
    };

    void run(Writer& writer);
    bool takeHanded(Writer& writer, Turn& turn);
    bool fallAsleep(Writer& writer);
    void performTurn(Writer& writer, Turn& turn);
    void perform(Writer& writer, const Job& first, std::span<iovec> pieces, bool closing);
    void send(Writer& writer, std::uint64_t session, Socket& socket, std::span<iovec> pieces);
    std::size_t sendNow(Socket& socket, std::span<iovec>& pieces);
    void sendBacklog(Writer& writer, std::uint64_t session, Socket& socket);
    void watch(Writer& writer, std::uint64_t session, Socket& socket, bool on);
    void closeDescriptor(int fd);
    Writer& writerOf(std::uint64_t session) { return *_writers[session % _writers.size()]; }

    std::vector<std::unique_ptr<Writer>> _writers;
    std::atomic<std::size_t> _closing = 0;
    std::atomic<bool> _notifyOnClose = false;
    int _closedEvent = -1; // an eventfd
};

} // namespace kovra::svc
