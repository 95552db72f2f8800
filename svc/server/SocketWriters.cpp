// The writer threads: each takes the jobs handed to it, sends, and finishes what its sockets could
// not take when they become writable again.
#include "svc/server/SocketWriters.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace kovra::svc {
namespace {

// Marks the wake eventfd's events in a writer's epoll set. Socket events carry their session id
// instead.
constexpr std::uint64_t kWakeTag = ~std::uint64_t{0};
constexpr int kMaxWriterEvents = 256;

// The pieces left once `count` bytes of them have gone; the first may be cut.
std::span<iovec> advance(std::span<iovec> pieces, std::size_t count) {
    // Example: pieces of 10 and 20 bytes with count 15. The first piece is dropped, leaving count
    // at 5, and the second then starts 5 bytes in with 15 bytes left.
    while (!pieces.empty() && count >= pieces.front().iov_len) {
        count -= pieces.front().iov_len;
        pieces = pieces.subspan(1);
    }
    if (!pieces.empty()) {
        pieces.front().iov_base = static_cast<std::uint8_t*>(pieces.front().iov_base) + count;
        pieces.front().iov_len -= count;
    }
    return pieces;
}

void notify(int eventFd) {
    const std::uint64_t one = 1;
    // The result can be ignored. When the write fails because the counter is full, the counter is
    // already nonzero, so the eventfd stays readable and the waiter still wakes.
    [[maybe_unused]] const ssize_t written = ::write(eventFd, &one, sizeof one);
}

} // namespace

SocketWriters::SocketWriters(int threads) : _closedEvent(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    for (int i = 0; i < threads; ++i) {
        auto writer = std::make_unique<Writer>();
        writer->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        writer->epoll = epoll_create1(EPOLL_CLOEXEC);
        // Only the wake eventfd is registered at first. Sockets join with EPOLLOUT only while they
        // hold a backlog.
        epoll_event event{EPOLLIN, {.u64 = kWakeTag}};
        epoll_ctl(writer->epoll, EPOLL_CTL_ADD, writer->wake, &event);
        _writers.push_back(std::move(writer));
    }
    for (const std::unique_ptr<Writer>& writer : _writers) {
        writer->thread = std::thread([this, each = writer.get()] { run(*each); });
    }
}

SocketWriters::~SocketWriters() {
    // Jobs still sitting in the loop's turns are handed over first, so the writers send them and
    // close their descriptors before they stop. Stopping is set under the mutex and then notified,
    // so a sleeping writer wakes, takes the last turn and breaks.
    handOver();
    for (const std::unique_ptr<Writer>& writer : _writers) {
        {
            const std::lock_guard lock(writer->mutex);
            writer->stopping = true;
        }
        notify(writer->wake);
    }
    for (const std::unique_ptr<Writer>& writer : _writers) {
        writer->thread.join();
        ::close(writer->wake);
        ::close(writer->epoll);
    }
    ::close(_closedEvent);
}

// ---- The loop's side ----

void SocketWriters::write(std::uint64_t session, int fd, std::span<const std::uint8_t> bytes,
                          const UnsentBytes& unsent) {
    // The counter rises before the bytes are queued and falls as they are sent or dropped, so the
    // session's queuedBytes() counts them the whole time.
    unsent->fetch_add(bytes.size(), std::memory_order_relaxed);
    Turn& turn = writerOf(session).turn;
    // The bytes are copied into the turn's buffer, and the job keeps only their offset and length
    // there. The caller's span is not referred to after the call.
    turn.jobs.push_back(Job{session, fd, turn.bytes.size(), bytes.size(), unsent, false});
    turn.bytes.insert(turn.bytes.end(), bytes.begin(), bytes.end());
}

void SocketWriters::close(std::uint64_t session, int fd) {
    // Counts descriptors handed to writers for closing that are not closed yet. closeDescriptor()
    // lowers it.
    _closing.fetch_add(1);
    // A close job has no bytes and no counter. A null counter is how perform() avoids creating a
    // socket entry for it.
    writerOf(session).turn.jobs.push_back(Job{session, fd, 0, 0, nullptr, true});
}

void SocketWriters::handOver() {
    for (const std::unique_ptr<Writer>& writer : _writers) {
        // A writer with nothing new this turn is skipped without taking its mutex.
        if (writer->turn.empty()) {
            continue;
        }
        bool wake = false;
        {
            const std::lock_guard lock(writer->mutex);
            // Clearing asleep under the mutex means a sleeping writer is notified by one
            // handOver() only. A writer that is awake finds the turn at its next takeHanded().
            wake = writer->asleep.exchange(false, std::memory_order_relaxed);
            Turn& handed = writer->handed;
            if (handed.empty()) {
                // Swapping gives the writer the filled buffers and takes back its empty ones for
                // reuse, with no copy.
                std::swap(handed, writer->turn);
            } else {
                // The writer is behind: this turn joins the one it has not taken yet.
                for (Job job : writer->turn.jobs) {
                    // Offsets shift past the bytes already handed. A job at offset 0 that joins
                    // 100 handed bytes now points to 100.
                    job.offset += handed.bytes.size();
                    handed.jobs.push_back(job);
                }
                handed.bytes.insert(handed.bytes.end(), writer->turn.bytes.begin(), writer->turn.bytes.end());
            }
        }
        // After a swap this clears the writer's old turn, which is already empty; after a merge it
        // clears the copied jobs and bytes.
        writer->turn.clear();
        if (wake) {
            notify(writer->wake);
        }
    }
}

// ---- A writer's thread ----

void SocketWriters::run(Writer& writer) {
    Turn turn;
    epoll_event events[kMaxWriterEvents];
    for (;;) {
        const bool stopping = takeHanded(writer, turn);
        performTurn(writer, turn);
        turn.clear();
        if (stopping) {
            break;
        }
        // With a turn already waiting, only the sockets that became writable are looked at.
        const int count = epoll_wait(writer.epoll, events, kMaxWriterEvents, fallAsleep(writer) ? -1 : 0);
        for (int i = 0; i < count; ++i) {
            const std::uint64_t tag = events[i].data.u64;
            if (tag == kWakeTag) {
                std::uint64_t wakes = 0;
                // Reading resets the eventfd's counter so that the next wait can block.
                [[maybe_unused]] const ssize_t got = ::read(writer.wake, &wakes, sizeof wakes);
            } else if (const auto found = writer.sockets.find(tag); found != writer.sockets.end()) {
                sendBacklog(writer, tag, found->second);
            }
        }
    }
}

// True when the writer is to stop once these jobs are done.
bool SocketWriters::takeHanded(Writer& writer, Turn& turn) {
    const std::lock_guard lock(writer.mutex);
    std::swap(turn, writer.handed);
    // Taking the turn marks the writer awake, so handOver() sends no wake until fallAsleep() finds
    // nothing handed.
    writer.asleep.store(false, std::memory_order_relaxed);
    return writer.stopping;
}

// False when a turn came in the meantime; once asleep, the next handOver() wakes the writer.
bool SocketWriters::fallAsleep(Writer& writer) {
    const std::lock_guard lock(writer.mutex);
    const bool asleep = writer.handed.empty();
    writer.asleep.store(asleep, std::memory_order_relaxed);
    return asleep;
}

// Each session's jobs, in the order they came, make one send; a close comes last for its session, as
// the loop never hands a closed session anything more.
void SocketWriters::performTurn(Writer& writer, Turn& turn) {
    writer.order.clear();
    for (std::size_t index = 0; index < turn.jobs.size(); ++index) {
        writer.order.emplace_back(turn.jobs[index].session, index);
    }
    // Sorting the (session, index) pairs groups each session's jobs. Within a session the order of
    // arrival is kept, since indexes rise with arrival.
    std::sort(writer.order.begin(), writer.order.end());
    for (std::size_t first = 0; first < writer.order.size();) {
        const Job& job = turn.jobs[writer.order[first].second];
        bool closing = false;
        writer.pieces.clear();
        std::size_t next = first;
        for (; next < writer.order.size() && writer.order[next].first == job.session; ++next) {
            const Job& each = turn.jobs[writer.order[next].second];
            // A close anywhere in the group marks the whole group, and jobs with no bytes add no
            // piece.
            closing = closing || each.close;
            if (each.length > 0) {
                writer.pieces.push_back(iovec{turn.bytes.data() + each.offset, each.length});
            }
        }
        // The group's first job stands for all of them: its session, fd and counter are used.
        perform(writer, job, writer.pieces, closing);
        first = next;
    }
}

void SocketWriters::perform(Writer& writer, const Job& first, std::span<iovec> pieces, bool closing) {
    auto found = writer.sockets.find(first.session);
    // The socket entry is made on a session's first write. A session that only gets a close has no
    // entry, and its descriptor is simply closed below.
    if (found == writer.sockets.end() && first.unsent != nullptr) {
        found = writer.sockets.emplace(first.session, Socket{first.fd, {}, 0, first.unsent}).first;
    }
    if (found != writer.sockets.end()) {
        send(writer, first.session, found->second, pieces);
    }
    if (!closing) {
        return;
    }
    if (found != writer.sockets.end()) {
        // Before the close, the backlog gets one last nonblocking try. The socket then leaves the
        // epoll set and the map.
        sendBacklog(writer, first.session, found->second);
        watch(writer, first.session, found->second, false);
        writer.sockets.erase(found);
    }
    closeDescriptor(first.fd);
}

// Sends what the socket takes at once and keeps the rest until it is writable.
void SocketWriters::send(Writer& writer, std::uint64_t session, Socket& socket, std::span<iovec> pieces) {
    // Bytes go straight to the socket only when no backlog waits, so new bytes never overtake
    // older ones.
    if (socket.backlog.empty() && !socket.broken) {
        sendNow(socket, pieces);
    }
    std::size_t left = 0;
    for (const iovec& piece : pieces) {
        left += piece.iov_len;
    }
    if (socket.broken) {
        // A broken socket drops what is left, and the counter is lowered by that amount so the
        // session no longer counts it.
        socket.unsent->fetch_sub(left, std::memory_order_relaxed);
        return;
    }
    if (left == 0) {
        return;
    }
    // The sent part of the backlog is dropped before the new bytes are appended, so the backlog
    // holds only unsent bytes, in order.
    socket.backlog.erase(socket.backlog.begin(),
                         socket.backlog.begin() + static_cast<std::ptrdiff_t>(socket.sent));
    socket.sent = 0;
    for (const iovec& piece : pieces) {
        const auto* bytes = static_cast<const std::uint8_t*>(piece.iov_base);
        socket.backlog.insert(socket.backlog.end(), bytes, bytes + piece.iov_len);
    }
    // EPOLLOUT is watched only while a backlog exists, and sendBacklog() stops it once the backlog
    // is empty.
    watch(writer, session, socket, true);
}

// What the socket takes at once; `pieces` is left with the rest. A failed send breaks the socket
// (the loop sees the connection go).
std::size_t SocketWriters::sendNow(Socket& socket, std::span<iovec>& pieces) {
    std::size_t sent = 0;
    while (!pieces.empty()) {
        msghdr message{};
        message.msg_iov = pieces.data();
        // sendmsg takes at most IOV_MAX pieces per call, and the loop sends the rest in later
        // calls.
        message.msg_iovlen = std::min<std::size_t>(pieces.size(), IOV_MAX);
        const ssize_t result = ::sendmsg(socket.fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            sent += static_cast<std::size_t>(result);
            pieces = advance(pieces, static_cast<std::size_t>(result));
        } else if (result == 0 || (errno != EINTR && errno != EAGAIN)) {
            socket.broken = true;
            break;
        } else if (errno == EAGAIN) {
            break;
        }
    }
    // Only the bytes actually sent come off the counter here. The callers settle what is left
    // over.
    socket.unsent->fetch_sub(sent, std::memory_order_relaxed);
    return sent;
}

void SocketWriters::sendBacklog(Writer& writer, std::uint64_t session, Socket& socket) {
    if (!socket.broken && socket.sent < socket.backlog.size()) {
        iovec rest{socket.backlog.data() + socket.sent, socket.backlog.size() - socket.sent};
        std::span<iovec> pieces(&rest, 1);
        socket.sent += sendNow(socket, pieces);
    }
    if (socket.broken) {
        // A broken socket's unsent backlog is dropped, and the counter is lowered by its size.
        socket.unsent->fetch_sub(socket.backlog.size() - socket.sent, std::memory_order_relaxed);
    }
    // Watching stops both when the backlog has drained and when the socket broke, so epoll does
    // not report a broken socket again.
    if (socket.broken || socket.sent == socket.backlog.size()) {
        socket.backlog.clear();
        socket.sent = 0;
        watch(writer, session, socket, false);
    }
}

void SocketWriters::closeDescriptor(int fd) {
    ::close(fd);
    _closing.fetch_sub(1);
    // The exchange clears the flag, so of the closes after it was set, only the first one signals
    // _closedEvent.
    if (_notifyOnClose.exchange(false)) {
        notify(_closedEvent);
    }
}

void SocketWriters::watch(Writer& writer, std::uint64_t session, Socket& socket, bool on) {
    // Keeping the registration in watched means ADD and DEL are issued only on a change; epoll
    // fails on adding a registered descriptor or deleting one that is not registered.
    if (socket.watched == on) {
        return;
    }
    socket.watched = on;
    epoll_event event{EPOLLOUT, {.u64 = session}};
    epoll_ctl(writer.epoll, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, socket.fd, on ? &event : nullptr);
}

} // namespace kovra::svc
