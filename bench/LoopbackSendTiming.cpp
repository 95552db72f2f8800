// What one small send over loopback TCP costs the sender on this machine, with no service around
// it: the floor under the relay's CPU per delivery when each delivery is a send of its own.
//
// N connected pairs on 127.0.0.1 (TCP_NODELAY, as the service sets); one thread sends a frame of
// the relay's size to each connection in turn, one send per frame, and another reads them all with
// epoll, as a client would. Prints, for a bare system call and for the sends paced at R a second and
// flat out:
//   case= sends_per_s= sender_us_per_send= receiver_us_per_frame=
// --connections N (default 1000)  --rate R (default 50000)  --seconds S (default 3)  --tiny (CI)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A relayed MATCH_DATA_FROM frame with an 8-byte payload is about this long.
constexpr std::size_t kFrameBytes = 32;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Pairs {
    std::vector<int> senders;
    std::vector<int> receivers;
    ~Pairs() {
        for (int fd : senders) {
            ::close(fd);
        }
        for (int fd : receivers) {
            ::close(fd);
        }
    }
};

// `count` connections to a listener of our own; the accepted ends send, as the service's do.
void connectPairs(int count, Pairs& pairs) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, SOMAXCONN) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fail("cannot listen on loopback");
    }
    const int on = 1;
    for (int i = 0; i < count; ++i) {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            fail("cannot connect");
        }
        const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0) {
            fail("cannot accept");
        }
        setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        pairs.senders.push_back(accepted);
        pairs.receivers.push_back(client);
    }
    ::close(listener);
}

// Reads every receiving end until told to stop; its CPU per frame read goes to `cpuSeconds`.
void receive(const std::vector<int>& receivers, const std::atomic<bool>& stop, double& cpuSeconds,
             std::uint64_t& bytes) {
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        epoll_event event{EPOLLIN, {.u64 = i}};
        epoll_ctl(epoll, EPOLL_CTL_ADD, receivers[i], &event);
    }
    const double before = threadCpuSeconds();
    std::uint8_t buffer[16384];
    while (!stop.load(std::memory_order_relaxed)) {
        epoll_event events[256];
        const int count = epoll_wait(epoll, events, 256, 20);
        for (int i = 0; i < count; ++i) {
            const ssize_t got = ::recv(receivers[events[i].data.u64], buffer, sizeof buffer, MSG_DONTWAIT);
            bytes += got > 0 ? static_cast<std::uint64_t>(got) : 0;
        }
    }
    cpuSeconds = threadCpuSeconds() - before;
    ::close(epoll);
}

struct Result {
    double sendsPerSecond = 0;
    double senderUs = 0;
    double receiverUs = 0;
};

// One frame a send, to each connection in turn; rate 0 sends flat out.
Result sendFrames(const Pairs& pairs, double rate, double seconds) {
    std::atomic<bool> stop = false;
    double receiverCpu = 0;
    std::uint64_t received = 0;
    std::thread reader(receive, std::cref(pairs.receivers), std::cref(stop), std::ref(receiverCpu),
                       std::ref(received));
    const std::uint8_t frame[kFrameBytes] = {};
    std::uint64_t due = 0;
    std::uint64_t sent = 0; // of them, those the socket took (a reader behind fills its buffer)
    double senderCpu = 0;   // around the sends only, not the pacing's sleeps
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (auto now = start; now < end; now = Clock::now()) {
        const std::uint64_t next =
            rate > 0 ? static_cast<std::uint64_t>(std::chrono::duration<double>(now - start).count() * rate)
                     : due + 256;
        const double cpuBefore = threadCpuSeconds();
        for (; due < next; ++due) {
            const int fd = pairs.senders[due % pairs.senders.size()];
            sent += ::send(fd, frame, sizeof frame, MSG_NOSIGNAL | MSG_DONTWAIT) == sizeof frame;
        }
        senderCpu += threadCpuSeconds() - cpuBefore;
        if (rate > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    reader.join();
    const double frames = static_cast<double>(received) / kFrameBytes;
    return {static_cast<double>(sent) / seconds, senderCpu * 1e6 / static_cast<double>(sent),
            frames > 0 ? receiverCpu * 1e6 / frames : 0.0};
}

// The cost of entering the kernel and coming back, with nothing done there.
double syscallUs(double seconds) {
    const double before = threadCpuSeconds();
    std::uint64_t calls = 0;
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        for (int i = 0; i < 1000; ++i, ++calls) {
            ::syscall(SYS_getppid);
        }
    }
    return (threadCpuSeconds() - before) * 1e6 / static_cast<double>(calls);
}

struct Settings {
    int connections = 1000;
    double rate = 50000;
    double seconds = 3;
};

Settings readArguments(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool valued = i + 1 < argc;
        if (name == "--tiny") {
            settings = Settings{8, 2000, 0.2};
        } else if (name == "--connections" && valued) {
            settings.connections = std::stoi(argv[++i]);
        } else if (name == "--rate" && valued) {
            settings.rate = std::stod(argv[++i]);
        } else if (name == "--seconds" && valued) {
            settings.seconds = std::stod(argv[++i]);
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    if (settings.connections < 1 || settings.rate <= 0 || settings.seconds <= 0) {
        throw std::runtime_error("--connections, --rate and --seconds take more than 0");
    }
    return settings;
}

} // namespace

int main(int argc, char** argv) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    try {
        const Settings settings = readArguments(argc, argv);
        Pairs pairs;
        connectPairs(settings.connections, pairs);
        std::printf("case=syscall sender_us_per_call=%.2f\n", syscallUs(settings.seconds / 3));
        for (const double rate : {settings.rate, 0.0}) {
            const Result result = sendFrames(pairs, rate, settings.seconds);
            std::printf("case=%s connections=%d sends_per_s=%.0f sender_us_per_send=%.2f "
                        "receiver_us_per_frame=%.2f\n",
                        rate > 0 ? "paced" : "flat_out", settings.connections, result.sendsPerSecond,
                        result.senderUs, result.receiverUs);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "loopback send: %s\n", error.what());
        return 1;
    }
    return 0;
}
