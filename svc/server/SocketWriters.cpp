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

void SocketWriters::write(std::uint64_t session, int fd, std::vector<std::uint8_t>&& bytes,
                          const UnsentBytes& unsent) {
    unsent->fetch_add(bytes.size(), std::memory_order_relaxed);
    writerOf(session).turn.push_back(Job{session, fd, std::move(bytes), unsent, false});
}

void SocketWriters::close(std::uint64_t session, int fd) {
    writerOf(session).turn.push_back(Job{session, fd, {}, nullptr, true});
}

void SocketWriters::handOver() {
    for (const std::unique_ptr<Writer>& writer : _writers) {
        if (writer->turn.empty()) {
            continue;
        }
        {
            const std::lock_guard lock(writer->mutex);
            for (Job& job : writer->turn) {
                writer->handed.push_back(std::move(job));
            }
        }
        writer->turn.clear();
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(writer->wake, &one, sizeof one);
    }
}

// ---- A writer's thread ----

void SocketWriters::run(Writer& writer) {
    std::vector<Job> jobs;
    epoll_event events[kMaxEvents];
    for (;;) {
        const bool stopping = takeHanded(writer, jobs);
        for (Job& job : jobs) {
            perform(writer, job);
        }
        jobs.clear();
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
                send(writer, tag, found->second);
            }
        }
    }
}

// True when the writer is to stop once these jobs are done.
bool SocketWriters::takeHanded(Writer& writer, std::vector<Job>& jobs) {
    const std::lock_guard lock(writer.mutex);
    jobs.swap(writer.handed);
    return writer.stopping;
}

void SocketWriters::perform(Writer& writer, Job& job) {
    const auto found = writer.sockets.find(job.session);
    if (job.close) {
        if (found != writer.sockets.end()) {
            if (!found->second.broken) {
                send(writer, job.session, found->second);
            }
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
    if (socket.broken) {
        socket.unsent->fetch_sub(job.bytes.size(), std::memory_order_relaxed);
        return;
    }
    if (socket.backlog.empty()) {
        socket.backlog.swap(job.bytes);
    } else {
        socket.backlog.erase(socket.backlog.begin(),
                             socket.backlog.begin() + static_cast<std::ptrdiff_t>(socket.sent));
        socket.sent = 0;
        socket.backlog.insert(socket.backlog.end(), job.bytes.begin(), job.bytes.end());
    }
    send(writer, job.session, socket);
}

// As much as the socket takes; the rest waits for it to become writable.
void SocketWriters::send(Writer& writer, std::uint64_t session, Socket& socket) {
    while (socket.sent < socket.backlog.size()) {
        const ssize_t result = ::send(socket.fd, socket.backlog.data() + socket.sent,
                                      socket.backlog.size() - socket.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            socket.sent += static_cast<std::size_t>(result);
            socket.unsent->fetch_sub(static_cast<std::size_t>(result), std::memory_order_relaxed);
            continue;
        }
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result < 0 && errno == EAGAIN) {
            watch(writer, session, socket, true);
            return;
        }
        socket.broken = true;
        socket.unsent->fetch_sub(socket.backlog.size() - socket.sent, std::memory_order_relaxed);
        break;
    }
    socket.backlog.clear();
    socket.sent = 0;
    watch(writer, session, socket, false);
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
