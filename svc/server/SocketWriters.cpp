// The writer threads: each takes the jobs handed to it, sends, and finishes what its sockets could
// not take when they become writable again.
#include "svc/server/SocketWriters.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kovra::svc {
namespace {

constexpr std::uint64_t kWakeTag = ~std::uint64_t{0};
constexpr int kMaxEvents = 256;

} // namespace

SocketWriters::SocketWriters(int threads) {
    for (int i = 0; i < threads; ++i) {
        auto writer = std::make_unique<Writer>();
        writer->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        writer->epoll = epoll_create1(EPOLL_CLOEXEC);
        epoll_event event{EPOLLIN, {.u64 = kWakeTag}};
        epoll_ctl(writer->epoll, EPOLL_CTL_ADD, writer->wake, &event);
        _writers.push_back(std::move(writer));
    }
    for (const std::unique_ptr<Writer>& writer : _writers) {
        writer->thread = std::thread([this, each = writer.get()] { run(*each); });
    }
}

SocketWriters::~SocketWriters() {
    handOver();
    for (const std::unique_ptr<Writer>& writer : _writers) {
        {
            const std::lock_guard lock(writer->mutex);
            writer->stopping = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(writer->wake, &one, sizeof one);
    }
    for (const std::unique_ptr<Writer>& writer : _writers) {
        writer->thread.join();
        ::close(writer->wake);
        ::close(writer->epoll);
    }
}

// ---- The loop's side ----

void SocketWriters::write(std::uint64_t session, int fd, std::span<const std::uint8_t> bytes,
                          const UnsentBytes& unsent) {
    unsent->fetch_add(bytes.size(), std::memory_order_relaxed);
    Turn& turn = writerOf(session).turn;
    turn.jobs.push_back(Job{session, fd, turn.bytes.size(), bytes.size(), unsent, false});
    turn.bytes.insert(turn.bytes.end(), bytes.begin(), bytes.end());
}

void SocketWriters::close(std::uint64_t session, int fd) {
    writerOf(session).turn.jobs.push_back(Job{session, fd, 0, 0, nullptr, true});
}

void SocketWriters::handOver() {
    for (const std::unique_ptr<Writer>& writer : _writers) {
        if (writer->turn.empty()) {
            continue;
        }
        {
            const std::lock_guard lock(writer->mutex);
            Turn& handed = writer->handed;
            if (handed.empty()) {
                std::swap(handed, writer->turn);
            } else {
                // The writer is behind: this turn joins the one it has not taken yet.
                for (Job job : writer->turn.jobs) {
                    job.offset += handed.bytes.size();
                    handed.jobs.push_back(job);
                }
                handed.bytes.insert(handed.bytes.end(), writer->turn.bytes.begin(), writer->turn.bytes.end());
            }
        }
        writer->turn.clear();
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(writer->wake, &one, sizeof one);
    }
}

// ---- A writer's thread ----

void SocketWriters::run(Writer& writer) {
    Turn turn;
    epoll_event events[kMaxEvents];
    for (;;) {
        const bool stopping = takeHanded(writer, turn);
        for (const Job& job : turn.jobs) {
            perform(writer, job, std::span(turn.bytes).subspan(job.offset, job.length));
        }
        turn.clear();
        if (stopping) {
            break;
        }
        const int count = epoll_wait(writer.epoll, events, kMaxEvents, -1);
        for (int i = 0; i < count; ++i) {
            const std::uint64_t tag = events[i].data.u64;
            if (tag == kWakeTag) {
                std::uint64_t wakes = 0;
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
    return writer.stopping;
}

void SocketWriters::perform(Writer& writer, const Job& job, std::span<const std::uint8_t> bytes) {
    const auto found = writer.sockets.find(job.session);
    if (job.close) {
        if (found != writer.sockets.end()) {
            sendBacklog(writer, job.session, found->second);
            watch(writer, job.session, found->second, false);
            writer.sockets.erase(found);
        }
        ::close(job.fd);
        return;
    }
    Socket& socket = found != writer.sockets.end() ? found->second : writer.sockets[job.session];
    if (socket.fd < 0) {
        socket.fd = job.fd;
        socket.unsent = job.unsent;
    }
    if (socket.backlog.empty() && !socket.broken) {
        bytes = bytes.subspan(sendNow(socket, bytes));
    }
    if (socket.broken) {
        socket.unsent->fetch_sub(bytes.size(), std::memory_order_relaxed);
        return;
    }
    if (!bytes.empty()) {
        socket.backlog.erase(socket.backlog.begin(),
                             socket.backlog.begin() + static_cast<std::ptrdiff_t>(socket.sent));
        socket.sent = 0;
        socket.backlog.insert(socket.backlog.end(), bytes.begin(), bytes.end());
        watch(writer, job.session, socket, true);
    }
}

// What the socket takes at once; a failed send breaks the socket (the loop sees the connection go).
std::size_t SocketWriters::sendNow(Socket& socket, std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t result =
            ::send(socket.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            sent += static_cast<std::size_t>(result);
        } else if (result == 0 || (errno != EINTR && errno != EAGAIN)) {
            socket.broken = true;
            break;
        } else if (errno == EAGAIN) {
            break;
        }
    }
    socket.unsent->fetch_sub(sent, std::memory_order_relaxed);
    return sent;
}

void SocketWriters::sendBacklog(Writer& writer, std::uint64_t session, Socket& socket) {
    if (!socket.broken) {
        socket.sent += sendNow(socket, std::span(socket.backlog).subspan(socket.sent));
    }
    if (socket.broken) {
        socket.unsent->fetch_sub(socket.backlog.size() - socket.sent, std::memory_order_relaxed);
    }
    if (socket.broken || socket.sent == socket.backlog.size()) {
        socket.backlog.clear();
        socket.sent = 0;
        watch(writer, session, socket, false);
    }
}

void SocketWriters::watch(Writer& writer, std::uint64_t session, Socket& socket, bool on) {
    if (socket.watched == on) {
        return;
    }
    socket.watched = on;
    epoll_event event{EPOLLOUT, {.u64 = session}};
    epoll_ctl(writer.epoll, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, socket.fd, on ? &event : nullptr);
}

} // namespace kovra::svc
