// The game service under load as players load it: kovra-svc runs as its own program (the one the
// build made, with its documented options) and this process drives it over loopback.
//
// The relay run (the default): N clients sign in, meet in matches of four and send match data
// paced so that the service has R deliveries a second to make (a message to a match of four is
// three deliveries) for S seconds, then prints
//   clients= offered_per_s= delivered_per_s= p50_ms= p99_ms= svc_cpu_pct= cpu_us_per_delivery= load1=
// where delivered_per_s counts what reached the receivers within the S seconds, the latency runs
// from the sender's send to the receiver's read, and the CPU is the service process's over the run;
// after them, in brackets, the service's threads, the driver's CPU, the time the service's and the
// driver's threads spent runnable but waiting for a core (as a share of one core), and how late a
// bystander thread woke up (p99 and worst) over the same seconds.
//   --clients N (default 1000)  --rate R (default 50000)  --seconds S (default 5)  --threads T (3, the
//   driver's)  --write-threads W (passed to the service; default: the service's own)  --lockstep (the members
//   of a match send one after another instead of every player on its own)
// --flood: 240 signed-in connections from four loopback addresses send requests flat out against the
// service's default limits while one more player pings and posts scores, then prints
//   flooders= ping_p50_ms= ping_p99_ms= score_p50_ms= score_p99_ms= unanswered= svc_cpu_pct= load1=
// --seat-flood: connections that never sign in flood the service (default options), each opened again
// the moment it ends: 4, 20 and 70 times the seats from an address each, and 20 times from addresses
// of 16 connections each; or, with --flood-size N, N connections from an address each, or
// from --flood-addresses A. --flood-mode silent (the default: they never send a byte), hello-leave
// (HELLO at connect, closed 2.9 s after HELLO_OK) or reset (reset the moment they are made). With
// --rotate-sources N, each connection the flood opens comes from the next of N loopback addresses in
// turn (127.16.0.0 on), whatever its slot's.
// Meanwhile a player arrives every 100 ms, with a round trip of 50 or 150 ms in turn, and signs in as
// the game's client does (at most four attempts); for each round trip it prints
//   flood= mode= rtt_ms= players= signed_in= at_first= sign_in_p50_ms= sign_in_p95_ms= sign_in_max_ms=
//   svc_cpu_pct= svc_rss_start_mb= svc_rss_peak_mb= svc_rss_mb= flood_connects_per_s=
//   svc_cpu_us_per_connect= load1=
// (the time to sign in runs from the first attempt; the service's CPU is over the players' arrivals,
// its resident memory before the flood, at its most and at the players' end).
// --door: connects at a steady pace (5, 10, 20 and 40 thousand a second, or --flood-rate R; one flood
// thread per 10,000 a second, or --flood-threads T), silent or reset (--flood-mode), from 2,000 sources
// or from the players' own address, against the service (a room of 4,096 against a silent flood) while
// players arrive as in the seat flood, and beside it the kernel's floors under the same flood: a loop
// that accepts and closes (before and after the service; their mean is the floor), and one that holds
// as many connections as the service's room. For each it prints
//   door pace= mode= from= connects_per_s= players= signed_in= at_first= sign_in_p50_ms= sign_in_p95_ms=
//   svc_cpu_pct= svc_us_per_connect= drops= overflows= svc_over_floor= floor_us_per_connect= (before,
//   after) floor_connects_per_s= floor_drops= floor_overflows= holding_us_per_connect= holding_drops=
//   holding_overflows= load1=
// (CPU per connection made, the service's all threads, the floors' their one thread; drops are what
// that listener dropped with its queue full, overflows the machine's ListenOverflows, every
// listener's, over the window).
// --crowd: a silent flood at a steady pace (5,000 and 10,000 connects a second, or --flood-rate R) from
// 65,536 loopback sources against the service (default options: a room of 16,384) while 60 players
// behind one address, 150 ms away, arrive together and 20 on addresses of their own arrive one every
// 75 ms (50 and 150 ms away in turn), each signing in as the game's client does (three attempts); then
// the same crowd under a flood of 100 a second from its own address. For each it prints
//   crowd flood= connects_per_s= crowd= crowd_in= crowd_at_first= crowd_sign_in_p95_ms=
//   crowd_sign_in_max_ms= solo= solo_in= solo_at_first= svc_cpu_pct= load1=
// --rules: the door's shapes (the floods of the crowd and door runs, floods that say HELLO or sign in
// badly, seats full while players sign in, players 600 and 900 ms away, the /64s of an IPv6 site)
// against each program given (--program NAME=PATH, once for each; none: the build's own kovra-svc), one
// program after another on each shape, with players beside each flood and twenty on addresses of their
// own in every shape; --shape TEXT keeps those whose name holds it. For each shape and program it prints
//   rules shape= program= made_per_s= svc_cpu_pct= svc_us_per_connect= KIND= KIND_in= KIND_at_first= ...
//   load1=
// and at the end the table of them side by side. The IPv6 site's shape needs 2001:db8::/32 routed to
// the loopback, as under `unshare -rn` (docs/performance.md has the command); elsewhere it is skipped.
// --full-sign-in: every seat of the service (--max-sessions 64) held by players of four addresses, one
// of them pinging every 20 ms; newcomers from another address sign in one after another for S seconds
// (--seconds) and find the seats full, first with no source remembered, then once 70,000 sources have
// each failed a sign-in and gone (the service remembers 65,536 of them). For each, and for the quiet
// service before them, it prints
//   full-sign-in phase= remembered_sources= sign_ins= svc_us_per_sign_in= ping_p50_ms= ping_p99_ms=
//   pings= load1=
// --tiny: a few clients for a second (CI).
#include "bench/AcceptFloor.h"
#include "bench/ListenerDrops.h"
#include "bench/PacedFlood.h"
#include "bench/ProcessMemory.h"
#include "svc/proto/Frame.h"
#include "svc/proto/SignInProof.h"
#include "svc/server/ServerConfig.h"
#include "tests/svc/server/FloodClient.h"
#include "tests/svc/server/PacedPlayerClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <span>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

using namespace kovra::svc;
using namespace std::chrono_literals;
using kovra::svc::test::ipv4Sources;
using Clock = std::chrono::steady_clock;

constexpr const char* kBoard = "kLeaderboardKVWB2Uzis";

// Ends the run from the main thread: main reports it once the service has been stopped.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what);
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// This process's CPU time so far, all threads.
double driverCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// How long the threads of a process have been runnable but waiting for a core, so far: with more
// runnable threads than free cores, the relay's latency is mostly that wait.
double secondsWaitingForACore(pid_t pid) {
    double waiting = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream file(task.path() / "schedstat");
        double running = 0;
        double waited = 0;
        if (file >> running >> waited) {
            waiting += waited / 1e9;
        }
    }
    return waiting;
}

int threadCount(pid_t pid) {
    std::error_code error;
    const std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
    return static_cast<int>(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

double loadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// The value at the fraction (0.5, 0.99) of the samples, in place.
double percentile(std::vector<float>& samples, double fraction) {
    if (samples.empty()) {
        return 0;
    }
    const auto at =
        samples.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

// How late a thread that wants a core every half millisecond and does nothing else wakes up while
// the relay runs: what any thread of the service or the driver waits at a wake-up on this machine,
// whatever the service does.
class WakeUpProbe {
public:
    WakeUpProbe(Clock::time_point start, Clock::time_point end)
        : _thread([this, start, end] { run(start, end); }) {}
    ~WakeUpProbe() { finish(); }
    WakeUpProbe(const WakeUpProbe&) = delete;
    WakeUpProbe& operator=(const WakeUpProbe&) = delete;

    // Joins the thread first; then the lateness at the fraction (0.99) and the worst.
    std::pair<double, double> latenessMs(double fraction) {
        finish();
        const double worst =
            _latenessMs.empty() ? 0.0 : *std::max_element(_latenessMs.begin(), _latenessMs.end());
        return {percentile(_latenessMs, fraction), worst};
    }

private:
    static constexpr std::chrono::microseconds kNap{500};

    void finish() {
        if (_thread.joinable()) {
            _thread.join();
        }
    }

    void run(Clock::time_point start, Clock::time_point end) {
        std::this_thread::sleep_until(start);
        for (auto asked = Clock::now(); asked < end; asked = Clock::now()) {
            std::this_thread::sleep_for(kNap);
            _latenessMs.push_back(
                std::chrono::duration<float, std::milli>(Clock::now() - asked - kNap).count());
        }
    }

    std::vector<float> _latenessMs;
    std::thread _thread;
};

// ---- The service as a program ----

// A kovra-svc program: the build's own, or another build's beside it (the rules run).
struct Program {
    std::string name;
    std::string path;
};
const Program kThisProgram{"this", KOVRA_SVC_PROGRAM};

class ServiceProcess {
public:
    // Listening on `host` (127.0.0.1 or ::1), port 0.
    explicit ServiceProcess(const std::vector<std::string>& options, const Program& program = kThisProgram,
                            const std::string& host = "127.0.0.1")
        : _listenPrefix(host.find(':') != std::string::npos ? "[" + host + "]:" : host + ":") {
        std::vector<std::string> arguments = {program.path,   "--listen", _listenPrefix + "0", "--port-file",
                                              _port.string(), "--data",   _data.string(),      "--quiet"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&_pid, program.path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            fail("cannot start " + program.path);
        }
        waitForPort();
    }
    ~ServiceProcess() {
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
        std::filesystem::remove_all(_folder);
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    std::uint16_t port() const { return _listening; }
    pid_t pid() const { return _pid; }

    double residentMb() const { return statusMb("VmRSS"); }
    double peakResidentMb() const { return statusMb("VmHWM"); }
    // User and system time of all its threads so far.
    double cpuSeconds() const {
        std::ifstream file("/proc/" + std::to_string(_pid) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        // After the name come the state (field 3) and on to utime and stime (fields 14 and 15).
        for (int index = 3; index < 14; ++index) {
            fields >> field;
        }
        double user = 0;
        double system = 0;
        fields >> user >> system;
        return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    double statusMb(const std::string& field) const {
        return kovra::bench::processStatusMb(field, "/proc/" + std::to_string(_pid) + "/status");
    }
    void waitForPort() {
        for (int i = 0; i < 400; ++i) {
            std::ifstream file(_port);
            std::string text;
            if (std::getline(file, text) && text.rfind(_listenPrefix, 0) == 0) {
                _listening = static_cast<std::uint16_t>(std::stoi(text.substr(_listenPrefix.size())));
                return;
            }
            if (::waitpid(_pid, nullptr, WNOHANG) == _pid) {
                fail("the service exited at start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
        fail("the service did not start listening");
    }

    std::string _listenPrefix; // "127.0.0.1:" or "[::1]:"
    std::filesystem::path _folder =
        std::filesystem::temp_directory_path() / ("kovra-svc-load-" + std::to_string(getpid()));
    std::filesystem::path _data = _folder / "data";
    std::filesystem::path _port = _folder / "port";
    pid_t _pid = -1;
    std::uint16_t _listening = 0;
};

// ---- Client connections ----

struct Connection {
    int fd = -1;
    FrameDecoder decoder;
    std::vector<std::uint8_t> unsent;
    std::optional<PlayerKey> key;
    std::uint64_t matchId = 0;
};

// A non-blocking connection from the loopback address `from`.
Connection connectFrom(const std::string& from, std::uint16_t port) {
    Connection connection;
    connection.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &address.sin_addr);
    // The port is then picked at connect, unique per peer: 10,000 clients, with the last run's
    // closed ones waiting out TIME_WAIT, do not run out of ports that are unique on their own.
    const int on = 1;
    setsockopt(connection.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    if (::bind(connection.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fail("cannot bind to " + from + ": " + std::strerror(errno));
    }
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(connection.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fail(std::string("cannot connect: ") + std::strerror(errno));
    }
    setsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::fcntl(connection.fd, F_SETFL, O_NONBLOCK);
    connection.key = PlayerKey::generate();
    return connection;
}

// Sends what waits; true when nothing is left.
bool flush(Connection& connection) {
    while (!connection.unsent.empty()) {
        const ssize_t sent =
            ::send(connection.fd, connection.unsent.data(), connection.unsent.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        connection.unsent.erase(connection.unsent.begin(), connection.unsent.begin() + sent);
    }
    return true;
}

template <class Message> void send(Connection& connection, const Message& message, std::uint16_t reqId = 1) {
    appendFrame(connection.unsent, message, reqId);
    flush(connection);
}

// Reads what has arrived and hands each whole frame over; false when the service closed it.
template <class Handle> bool readFrames(Connection& connection, Handle&& handle) {
    std::uint8_t buffer[kReadBufferBytes];
    const ssize_t got = ::recv(connection.fd, buffer, connection.decoder.space(), 0);
    if (got == 0 || (got < 0 && errno != EAGAIN)) {
        return false;
    }
    if (got > 0) {
        connection.decoder.feed(buffer, static_cast<std::size_t>(got));
    }
    FrameView frame;
    ErrorCode error = ErrorCode::None;
    while (connection.decoder.next(frame, error) == FrameDecoder::Status::Frame) {
        handle(frame);
    }
    return true;
}

// One epoll over a set of connections, for the phases that need no pacing.
class Pump {
public:
    explicit Pump(std::span<Connection> connections) : _connections(connections), _epoll(epoll_create1(0)) {
        for (std::size_t i = 0; i < connections.size(); ++i) {
            epoll_event event{EPOLLIN, {.u64 = i}};
            epoll_ctl(_epoll, EPOLL_CTL_ADD, connections[i].fd, &event);
        }
    }
    ~Pump() { ::close(_epoll); }

    using Handler = std::function<void(Connection&, const AnyMessage&)>;
    // Hands every message over until `done` holds; fails the run after the time limit.
    void until(const std::function<bool()>& done, const Handler& handle, const char* phase) {
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (Clock::now() > deadline) {
                fail(std::string(phase) + " did not finish");
            }
            for (Connection& connection : _connections) {
                flush(connection);
            }
            epoll_event events[256];
            const int count = epoll_wait(_epoll, events, 256, 100);
            for (int i = 0; i < count; ++i) {
                Connection& connection = _connections[events[i].data.u64];
                const bool open = readFrames(connection, [&](const FrameView& frame) {
                    handle(connection, decodeAny(frame.type, frame.payload).message);
                });
                if (!open) {
                    fail(std::string("the service closed a connection during ") + phase);
                }
            }
        }
    }

private:
    std::span<Connection> _connections;
    int _epoll;
};

void signInAll(std::span<Connection> connections) {
    Pump pump(connections);
    std::size_t signedIn = 0;
    for (Connection& connection : connections) {
        send(connection, Hello{kMagic, kProtocolVersion, "load"});
    }
    pump.until([&] { return signedIn == connections.size(); },
               [&](Connection& connection, const AnyMessage& message) {
                   if (const auto* hello = std::get_if<HelloOk>(&message)) {
                       SignIn signIn{connection.key->publicKey(), {}, "Load"};
                       signIn.signature = connection.key->sign(
                           signInMessage(hello->serverId, hello->nonce, signIn.publicKey, signIn.alias));
                       send(connection, signIn);
                   } else if (std::holds_alternative<SignedIn>(message)) {
                       ++signedIn;
                   } else if (const auto* error = std::get_if<Error>(&message)) {
                       fail(std::string("sign-in refused: ") + errorCodeName(error->code) + " " +
                            error->detail);
                   }
               },
               "sign-in");
}

// Every connection into a match of four; the connections come back ordered by match.
void matchAll(std::vector<Connection>& connections) {
    std::size_t found = 0;
    std::size_t refused = 0;
    std::string reason;
    {
        Pump pump(connections);
        for (Connection& connection : connections) {
            send(connection, MatchRequest{4, 4});
        }
        pump.until([&] { return found + refused == connections.size(); },
                   [&](Connection& connection, const AnyMessage& message) {
                       if (const auto* match = std::get_if<MatchFound>(&message)) {
                           connection.matchId = match->matchId;
                           ++found;
                       } else if (const auto* failed = std::get_if<MatchFailed>(&message)) {
                           reason = errorCodeName(failed->code) + (" \"" + failed->detail + "\"");
                           ++refused;
                       }
                   },
                   "matchmaking");
    }
    if (refused > 0) {
        fail(std::to_string(refused) + " of " + std::to_string(connections.size()) +
             " clients got MATCH_FAILED " + reason);
    }
    std::stable_sort(connections.begin(), connections.end(),
                     [](const Connection& a, const Connection& b) { return a.matchId < b.matchId; });
}

// ---- The relay run ----

struct RelayTally {
    std::uint64_t offered = 0;           // messages due by the pace
    std::uint64_t sent = 0;              // of them, those the connection could take
    std::uint64_t deliveredInWindow = 0; // deliveries read before the run ended
    std::uint64_t delivered = 0;         // and after it, until the last came in
    std::vector<float> latenciesMs;
};

// Sends for the clients at the pace, each in turn, and reads what reaches them. Whole matches share a
// worker, so every delivery to its clients comes from its own sends.
void relayWorker(std::span<Connection> clients, double messagesPerSecond, bool lockstep,
                 Clock::time_point start, Clock::time_point end, RelayTally& tally) {
    const int epoll = epoll_create1(0);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        epoll_event event{EPOLLIN, {.u64 = i}};
        epoll_ctl(epoll, EPOLL_CTL_ADD, clients[i].fd, &event);
    }
    tally.latenciesMs.reserve(
        static_cast<std::size_t>(messagesPerSecond * std::chrono::duration<double>(end - start).count() *
                                 (kMaxMatchPlayers - 1) * 1.1));
    const auto drainEnd = end + std::chrono::seconds(5);
    std::vector<std::uint8_t> payload(sizeof(std::int64_t));
    // Players send on their own, in no order; in lockstep the members of a match send one after
    // another (the clients come ordered by match), so that a turn of the service has several frames
    // for each of them.
    std::vector<std::size_t> order(clients.size());
    std::iota(order.begin(), order.end(), 0);
    if (!lockstep) {
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
    }
    std::this_thread::sleep_until(start);
    for (Clock::time_point now = Clock::now(); now < drainEnd; now = Clock::now()) {
        if (now < end) {
            const auto due = static_cast<std::uint64_t>(std::chrono::duration<double>(now - start).count() *
                                                        messagesPerSecond);
            for (; tally.offered < due; ++tally.offered) {
                Connection& client = clients[order[tally.offered % order.size()]];
                if (!client.unsent.empty() && !flush(client)) {
                    continue;
                }
                const std::int64_t sentNs = nowNs();
                std::memcpy(payload.data(), &sentNs, sizeof sentNs);
                send(client, MatchData{client.matchId, payload}, 0);
                ++tally.sent;
            }
        } else if (tally.delivered >= tally.sent * (kMaxMatchPlayers - 1)) {
            break;
        }
        epoll_event events[256];
        const timespec wait{0, 200000};
        const int count = epoll_pwait2(epoll, events, 256, &wait, nullptr);
        const std::int64_t readNs = nowNs();
        for (int i = 0; i < count; ++i) {
            readFrames(clients[events[i].data.u64], [&](const FrameView& frame) {
                if (frame.type != MessageType::MatchDataFrom) {
                    return;
                }
                const Decoded<AnyMessage> decoded = decodeAny(frame.type, frame.payload);
                std::int64_t sentNs = 0;
                std::memcpy(&sentNs, std::get<MatchDataFrom>(decoded.message).payload.data(), sizeof sentNs);
                tally.latenciesMs.push_back(static_cast<float>(readNs - sentNs) / 1e6f);
                ++tally.delivered;
                tally.deliveredInWindow += now < end;
            });
        }
    }
    ::close(epoll);
}

struct Settings {
    int clients = 1000;
    double rate = 50000; // deliveries a second
    double seconds = 5;
    int threads = 3;       // the driver's, for the relay run
    int writeThreads = -1; // the service's --write-threads; -1: its default
    bool flood = false;
    bool lockstep = false; // the members of a match send one after another
    bool seatFlood = false;
    int floodSize = 0;      // the seat flood's connections; 0: several sizes, in two shapes
    int floodAddresses = 0; // the addresses they come from; 0: one each
    std::string floodMode = "silent";
    int rotatingSources = 0; // the addresses the flood's connections come from in turn; 0: their own
    bool door = false;
    double floodRate = 0; // the door run's connects a second; 0: several
    int floodThreads = 0; // the door run's flood threads; 0: one for each 10,000 a second
    bool crowd = false;
    bool fullSignIn = false;
    bool rules = false;
    std::vector<Program> programs; // the rules run's; none: the build's own
    std::string shapeFilter;       // the rules run's shapes whose name holds it
};

// The relay run's waiting room: a room as large as 10,000 seats would not fit beside them in a hard
// limit of 20,000 open files, and the clients sign in a room's worth at a time.
constexpr int kRelayWaiting = 1024;

int relayRun(const Settings& settings) {
    // Signing 10,000 clients in takes longer than a player is given.
    std::vector<std::string> options = {"--bench-limits",
                                        "--fill-window-ms",
                                        "0",
                                        "--sign-in-deadline-ms",
                                        "120000",
                                        "--silent-timeout-ms",
                                        "120000",
                                        "--max-sessions",
                                        std::to_string(settings.clients),
                                        "--max-waiting",
                                        std::to_string(kRelayWaiting)};
    if (settings.writeThreads >= 0) {
        options.insert(options.end(), {"--write-threads", std::to_string(settings.writeThreads)});
    }
    ServiceProcess service(options);
    std::vector<Connection> clients;
    clients.reserve(static_cast<std::size_t>(settings.clients));
    // In batches the waiting room holds, each signed in before the next connects.
    for (int first = 0; first < settings.clients; first += kRelayWaiting) {
        for (int i = first; i < std::min(first + kRelayWaiting, settings.clients); ++i) {
            clients.push_back(connectFrom("127.0.0.1", service.port()));
        }
        signInAll(std::span(clients).subspan(static_cast<std::size_t>(first)));
    }
    matchAll(clients);

    const std::size_t matches = clients.size() / kMaxMatchPlayers;
    const auto threads =
        static_cast<std::size_t>(std::max(1, std::min<int>(settings.threads, static_cast<int>(matches))));
    std::vector<RelayTally> tallies(threads);
    std::vector<std::thread> workers;
    const double messagesPerSecond = settings.rate / static_cast<double>(kMaxMatchPlayers - 1);
    const auto start = Clock::now() + std::chrono::milliseconds(100);
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.seconds));
    for (std::size_t t = 0; t < threads; ++t) {
        const std::size_t first = matches * t / threads * kMaxMatchPlayers;
        const std::size_t last = matches * (t + 1) / threads * kMaxMatchPlayers;
        const double share = messagesPerSecond * static_cast<double>(last - first) /
                             static_cast<double>(matches * kMaxMatchPlayers);
        workers.emplace_back(relayWorker, std::span(clients).subspan(first, last - first), share,
                             settings.lockstep, start, end, std::ref(tallies[t]));
    }
    WakeUpProbe probe(start, end);
    std::this_thread::sleep_until(start);
    // For a profiler to attach to the service while the relay runs.
    std::fprintf(stderr, "service load: relaying for %.0f s, service pid %d\n", settings.seconds,
                 service.pid());
    const double cpuBefore = service.cpuSeconds();
    const double driverBefore = driverCpuSeconds();
    const double serviceWaitBefore = secondsWaitingForACore(service.pid());
    const double driverWaitBefore = secondsWaitingForACore(getpid());
    std::this_thread::sleep_until(end);
    const double cpu = service.cpuSeconds() - cpuBefore;
    const double driverCpu = driverCpuSeconds() - driverBefore;
    const double serviceWait = secondsWaitingForACore(service.pid()) - serviceWaitBefore;
    const double driverWait = std::max(0.0, secondsWaitingForACore(getpid()) - driverWaitBefore);
    for (std::thread& worker : workers) {
        worker.join();
    }
    const auto [wakeUpP99, wakeUpWorst] = probe.latenessMs(0.99);
    RelayTally total;
    for (RelayTally& tally : tallies) {
        total.offered += tally.offered;
        total.sent += tally.sent;
        total.delivered += tally.delivered;
        total.deliveredInWindow += tally.deliveredInWindow;
        total.latenciesMs.insert(total.latenciesMs.end(), tally.latenciesMs.begin(), tally.latenciesMs.end());
    }
    for (Connection& client : clients) {
        ::close(client.fd);
    }
    const double deliveries = static_cast<double>(kMaxMatchPlayers - 1);
    std::printf("clients=%d offered_per_s=%.0f delivered_per_s=%.0f p50_ms=%.2f p99_ms=%.2f svc_cpu_pct=%.0f "
                "cpu_us_per_delivery=%.2f load1=%.1f (svc_threads=%d driver_cpu_pct=%.0f; waiting for a "
                "core: svc_wait_pct=%.0f "
                "driver_wait_pct=%.0f; a bystander's wake-up late by: wake_p99_ms=%.2f wake_max_ms=%.2f; not "
                "sent, the service not reading: %llu; lost: %llu)\n",
                settings.clients, static_cast<double>(total.offered) * deliveries / settings.seconds,
                static_cast<double>(total.deliveredInWindow) / settings.seconds,
                percentile(total.latenciesMs, 0.5), percentile(total.latenciesMs, 0.99),
                cpu / settings.seconds * 100,
                total.deliveredInWindow > 0 ? cpu * 1e6 / static_cast<double>(total.deliveredInWindow) : 0.0,
                loadAverage(), threadCount(service.pid()), driverCpu / settings.seconds * 100,
                serviceWait / settings.seconds * 100, driverWait / settings.seconds * 100, wakeUpP99,
                wakeUpWorst, static_cast<unsigned long long>(total.offered - total.sent),
                static_cast<unsigned long long>(total.sent * (kMaxMatchPlayers - 1) - total.delivered));
    return 0;
}

// ---- The flood run ----

constexpr int kFloodAddresses = 4;
constexpr int kFloodersPerAddress = 60;

// Keeps every flooder's socket full of requests and throws the answers away.
void flood(std::span<Connection> flooders, const std::atomic<bool>& stop) {
    std::vector<std::uint8_t> requests;
    while (requests.size() < 4096) {
        appendFrame(requests, ReportScore{kBoard, 5, 0}, 7);
        appendFrame(requests, RankQuery{kBoard}, 8);
        appendFrame(requests, Activity{}, 9);
    }
    std::vector<std::size_t> offsets(flooders.size());
    const int epoll = epoll_create1(0);
    for (std::size_t i = 0; i < flooders.size(); ++i) {
        epoll_event event{EPOLLIN | EPOLLOUT, {.u64 = i}};
        epoll_ctl(epoll, EPOLL_CTL_ADD, flooders[i].fd, &event);
    }
    while (!stop) {
        epoll_event events[256];
        const int count = epoll_wait(epoll, events, 256, 50);
        for (int i = 0; i < count; ++i) {
            const std::size_t index = events[i].data.u64;
            Connection& flooder = flooders[index];
            if ((events[i].events & EPOLLOUT) != 0) {
                // The requests repeat whole, so a send cut anywhere carries on at the same place.
                const ssize_t sent = ::send(flooder.fd, requests.data() + offsets[index],
                                            requests.size() - offsets[index], MSG_NOSIGNAL);
                offsets[index] = sent > 0
                                     ? (offsets[index] + static_cast<std::size_t>(sent)) % requests.size()
                                     : offsets[index];
            }
            std::uint8_t sink[16384];
            if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 &&
                ::recv(flooder.fd, sink, sizeof sink, 0) == 0) {
                epoll_ctl(epoll, EPOLL_CTL_DEL, flooder.fd, nullptr);
            }
        }
    }
    ::close(epoll);
}

// Round trips of one player's PINGs and score posts, one at a time.
class Bystander {
public:
    explicit Bystander(Connection connection) : _connection(std::move(connection)), _epoll(epoll_create1(0)) {
        epoll_event event{EPOLLIN, {.u64 = 0}};
        epoll_ctl(_epoll, EPOLL_CTL_ADD, _connection.fd, &event);
    }
    ~Bystander() { ::close(_epoll); }
    Bystander(const Bystander&) = delete;
    Bystander& operator=(const Bystander&) = delete;

    // Adds the round trip to `into` when the answer comes within 5 s; otherwise counts it unanswered.
    template <class Answer, class Message> void ask(const Message& message, std::vector<float>& into) {
        const std::uint16_t reqId = _nextReqId++;
        const std::int64_t sentNs = nowNs();
        send(_connection, message, reqId);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        std::optional<MessageType> answer;
        while (!answer && Clock::now() < deadline) {
            epoll_event event{};
            epoll_wait(_epoll, &event, 1, 50);
            readFrames(_connection, [&](const FrameView& frame) {
                if (frame.reqId == reqId) {
                    answer = frame.type;
                }
            });
        }
        if (answer == Answer::kType) {
            into.push_back(static_cast<float>(nowNs() - sentNs) / 1e6f);
        } else {
            ++unanswered;
        }
    }

    std::vector<float> pingMs;
    std::vector<float> scoreMs;
    int unanswered = 0;

private:
    Connection _connection;
    int _epoll;
    std::uint16_t _nextReqId = 100;
};

int floodRun(double seconds) {
    ServiceProcess service({});
    std::vector<Connection> flooders;
    flooders.reserve(kFloodAddresses * kFloodersPerAddress);
    for (int address = 0; address < kFloodAddresses; ++address) {
        for (int i = 0; i < kFloodersPerAddress; ++i) {
            flooders.push_back(connectFrom("127.0.0." + std::to_string(2 + address), service.port()));
        }
    }
    signInAll(flooders);
    Connection player = connectFrom("127.0.0.1", service.port());
    signInAll(std::span(&player, 1));
    Bystander bystander(std::move(player));

    std::atomic<bool> stop = false;
    const std::size_t half = flooders.size() / 2;
    std::thread first(flood, std::span(flooders).subspan(0, half), std::cref(stop));
    std::thread second(flood, std::span(flooders).subspan(half), std::cref(stop));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpuBefore = service.cpuSeconds();
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (std::int64_t score = 1; Clock::now() < end; ++score) {
        bystander.ask<Pong>(Ping{static_cast<std::uint32_t>(score)}, bystander.pingMs);
        bystander.ask<Ok>(ReportScore{kBoard, score, 0}, bystander.scoreMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = service.cpuSeconds() - cpuBefore;
    stop = true;
    first.join();
    second.join();
    std::printf("flooders=%zu addresses=%d ping_p50_ms=%.2f ping_p99_ms=%.2f score_p50_ms=%.2f "
                "score_p99_ms=%.2f unanswered=%d svc_cpu_pct=%.0f load1=%.1f\n",
                flooders.size(), kFloodAddresses, percentile(bystander.pingMs, 0.5),
                percentile(bystander.pingMs, 0.99), percentile(bystander.scoreMs, 0.5),
                percentile(bystander.scoreMs, 0.99), bystander.unanswered, cpu / elapsed * 100,
                loadAverage());
    for (Connection& connection : flooders) {
        ::close(connection.fd);
    }
    return 0;
}

// ---- The seat flood run ----

using kovra::svc::test::FloodClient;
using kovra::svc::test::PacedPlayer;

constexpr int kAttempts = 4; // the first and three more after the client's back-off: 1, 2 and 4 s
constexpr std::chrono::milliseconds kRoundTrips[] = {std::chrono::milliseconds(50),
                                                     std::chrono::milliseconds(150)};

// `connections` from `addresses` loopback addresses, as evenly as they divide.
std::vector<FloodClient::Source> floodFrom(int connections, int addresses) {
    if (addresses >= connections) {
        return FloodClient::oneEach("127.1.", connections);
    }
    std::vector<FloodClient::Source> sources;
    for (int i = 0; i < addresses; ++i) {
        const int share = connections / addresses + (i < connections % addresses ? 1 : 0);
        sources.push_back({"127.2." + std::to_string(i / 256) + "." + std::to_string(i % 256), share});
    }
    return sources;
}

// Players of one round trip: how many, how many got in and at the first attempt, and how long they took.
struct ServiceFigures {
    double cpuPct = 0;
    double rssStartMb = 0;
    double rssPeakMb = 0;
    double rssMb = 0;
    double connectsPerS = 0;
    double cpuUsPerConnect = 0;
};

void printPlayers(const std::string& shape, const std::string& mode, std::chrono::milliseconds roundTrip,
                  const std::vector<std::unique_ptr<PacedPlayer>>& players, std::size_t first,
                  const ServiceFigures& service) {
    std::vector<float> signInMs;
    int total = 0;
    int atFirst = 0;
    std::map<std::string, int> reasons;
    for (std::size_t i = first; i < players.size(); i += std::size(kRoundTrips)) {
        ++total;
        if (players[i]->signedIn()) {
            signInMs.push_back(static_cast<float>(players[i]->signInMs()));
            atFirst += players[i]->attempts() == 1;
        } else {
            ++reasons[players[i]->lastError()];
        }
    }
    const float longest = signInMs.empty() ? 0.0f : *std::max_element(signInMs.begin(), signInMs.end());
    std::printf("flood=%s mode=%s rtt_ms=%lld players=%d signed_in=%zu at_first=%d sign_in_p50_ms=%.0f "
                "sign_in_p95_ms=%.0f sign_in_max_ms=%.0f svc_cpu_pct=%.0f svc_rss_start_mb=%.1f "
                "svc_rss_peak_mb=%.1f svc_rss_mb=%.1f flood_connects_per_s=%.0f svc_cpu_us_per_connect=%.1f "
                "load1=%.1f\n",
                shape.c_str(), mode.c_str(), static_cast<long long>(roundTrip.count()), total,
                signInMs.size(), atFirst, percentile(signInMs, 0.5), percentile(signInMs, 0.95),
                static_cast<double>(longest), service.cpuPct, service.rssStartMb, service.rssPeakMb,
                service.rssMb, service.connectsPerS, service.cpuUsPerConnect, loadAverage());
    for (const auto& [reason, count] : reasons) {
        std::printf("  not in: %d, last told: %s\n", count, reason.c_str());
    }
}

FloodClient::Mode floodMode(const std::string& name) {
    const std::map<std::string, FloodClient::Mode> modes = {{"silent", FloodClient::Mode::Silent},
                                                            {"hello-leave", FloodClient::Mode::HelloAndLeave},
                                                            {"reset", FloodClient::Mode::Reset}};
    if (!modes.contains(name)) {
        fail("--flood-mode takes silent, hello-leave or reset");
    }
    return modes.at(name);
}

// A player arrives every 100 ms for the seconds, with a round trip of 50 or 150 ms in turn, from the
// address `from` gives its number, and signs in as the game's client does (kAttempts at most); they
// come back once they have all signed in or given up.
using Players = std::vector<std::unique_ptr<PacedPlayer>>;
Players arrivePlayers(std::uint16_t port, double seconds, const std::function<std::string(std::size_t)>& from,
                      const std::function<void()>& arrived) {
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Players players;
    std::vector<std::thread> arrivals;
    for (auto next = start; next < end; next += std::chrono::milliseconds(100)) {
        std::this_thread::sleep_until(next);
        const std::size_t index = players.size();
        players.push_back(
            std::make_unique<PacedPlayer>(port, from(index), kRoundTrips[index % std::size(kRoundTrips)]));
        arrivals.emplace_back([player = players.back().get()] {
            if (player->signIn(kAttempts)) {
                player->hangUp();
            }
        });
    }
    arrived();
    for (std::thread& arrival : arrivals) {
        arrival.join();
    }
    return players;
}

// Each player from a loopback address of its own.
std::string ownAddress(std::size_t index) {
    return "127.3." + std::to_string(index / 250) + "." + std::to_string(1 + index % 250);
}

// Connections that never sign in flood the service (its default options) and come back the moment
// they end; meanwhile players arrive (see arrivePlayers).
void seatFlood(const std::string& shape, const std::vector<FloodClient::Source>& sources,
               const Settings& settings) {
    const double seconds = settings.seconds;
    ServiceProcess service({});
    const double rssStartMb = service.residentMb();
    FloodClient flood(service.port(), sources, std::chrono::seconds(static_cast<int>(seconds) + 120),
                      floodMode(settings.floodMode), static_cast<std::uint32_t>(settings.rotatingSources));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpuBefore = service.cpuSeconds();
    const std::uint64_t openedBefore = flood.opened();
    const auto start = Clock::now();
    ServiceFigures figures;
    const Players players = arrivePlayers(service.port(), seconds, ownAddress, [&] {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = service.cpuSeconds() - cpuBefore;
        const double connects = static_cast<double>(flood.opened() - openedBefore);
        figures = {cpu / elapsed * 100,  rssStartMb,         service.peakResidentMb(),
                   service.residentMb(), connects / elapsed, connects > 0 ? cpu * 1e6 / connects : 0.0};
    });
    flood.stop();
    for (std::size_t first = 0; first < std::size(kRoundTrips); ++first) {
        printPlayers(shape, settings.floodMode, kRoundTrips[first], players, first, figures);
    }
}

// Without a flood size, floods of 4, 20 and 70 times the default seats from an address each (70, not
// 100: a process may seldom open 25,600 descriptors), and of 20 times from addresses of 16 connections
// each; with one, that many connections from one address each or from `floodAddresses`.
int seatFloodRun(const Settings& settings) {
    if (settings.floodSize > 0) {
        const int addresses = settings.floodAddresses > 0 ? settings.floodAddresses : settings.floodSize;
        const int from = settings.rotatingSources > 0 ? settings.rotatingSources : addresses;
        seatFlood(std::to_string(settings.floodSize) + "/" + std::to_string(from),
                  floodFrom(settings.floodSize, addresses), settings);
        return 0;
    }
    constexpr int kSeats = 256;
    for (const int times : {4, 20, 70}) {
        seatFlood(std::to_string(times * kSeats) + "/" + std::to_string(times * kSeats),
                  floodFrom(times * kSeats, times * kSeats), settings);
    }
    constexpr int kEach = 16;
    seatFlood(std::to_string(20 * kSeats) + "/" + std::to_string(20 * kSeats / kEach),
              floodFrom(20 * kSeats, 20 * kSeats / kEach), settings);
    return 0;
}

// ---- The door run ----

// The kernel's count of connections dropped because a listen queue was full, so far.
std::uint64_t listenOverflows() {
    std::ifstream table("/proc/net/netstat");
    std::string names;
    std::string values;
    while (std::getline(table, names) && std::getline(table, values)) {
        if (names.rfind("TcpExt:", 0) != 0) {
            continue;
        }
        std::istringstream name(names);
        std::istringstream value(values);
        std::string field;
        std::string number;
        while (name >> field && value >> number) {
            if (field == "ListenOverflows") {
                return std::stoull(number);
            }
        }
    }
    return 0;
}

// A paced flood's figures over a window: connects made a second, CPU per connect, connections the
// listener on `port` dropped, and the machine's listen-queue overflows (every listener's).
struct DoorFigures {
    double connectsPerS = 0;
    double cpuPct = 0;
    double cpuUsPerConnect = 0;
    std::uint64_t drops = 0;
    std::uint64_t overflows = 0;
};

// Reads the CPU (`cpu`, in seconds so far), the connects and the drops before and after the window
// `during` runs.
template <class During>
DoorFigures measureDoor(const std::function<double()>& cpu, std::uint16_t port,
                        const kovra::bench::PacedFlood& flood, During&& during) {
    const double cpuBefore = cpu();
    const std::uint64_t madeBefore = flood.made();
    const std::uint64_t dropsBefore = kovra::bench::listenerDrops(port);
    const std::uint64_t overflowsBefore = listenOverflows();
    const auto start = Clock::now();
    during();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double used = cpu() - cpuBefore;
    const double made = static_cast<double>(flood.made() - madeBefore);
    return {made / elapsed, used / elapsed * 100, made > 0 ? used * 1e6 / made : 0.0,
            kovra::bench::listenerDrops(port) - dropsBefore, listenOverflows() - overflowsBefore};
}

constexpr double kConnectsPerFloodThread = 10000;

// What the flood may hold of the driver's descriptors: all but a few thousand for the players.
std::size_t mostFloodHeld() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    return static_cast<std::size_t>(files.rlim_cur) - 3000;
}

kovra::bench::PacedFlood::Mode pacedMode(const std::string& name) {
    using Mode = kovra::bench::PacedFlood::Mode;
    if (name != "silent" && name != "reset") {
        fail("--door takes --flood-mode silent or reset");
    }
    return name == "silent" ? Mode::Silent : Mode::Reset;
}

// A floor's figures under the paced flood: the accepting thread's CPU over the window. What the floor
// holds of a silent flood is this process's descriptors too.
DoorFigures measureFloor(const std::vector<std::uint32_t>& sources, double pace,
                         kovra::bench::PacedFlood::Mode mode, int threads, std::size_t held, double seconds) {
    kovra::bench::AcceptFloor accepting(held);
    const std::size_t floorHolds = mode == kovra::bench::PacedFlood::Mode::Silent ? held : 0;
    kovra::bench::PacedFlood flood(accepting.port(), ipv4Sources(sources), pace, mode, threads,
                                   mostFloodHeld() - floorHolds);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return measureDoor([&] { return accepting.cpuSeconds(); }, accepting.port(), flood,
                       [&] { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); });
}

// At each pace: the bare loop that accepts and closes, the loop that holds a room as large as the
// service's, the service under the same flood from 2,000 sources and from the one address every
// player comes from while players arrive, and the bare loop again: the floor is the two bare runs'
// mean, so that the machine's load drifting over the run weighs on both sides alike.
int doorRun(const Settings& settings) {
    const std::vector<double> paces = settings.floodRate > 0 ? std::vector<double>{settings.floodRate}
                                                             : std::vector<double>{5000, 10000, 20000, 40000};
    const kovra::bench::PacedFlood::Mode mode = pacedMode(settings.floodMode);
    // A silent flood holds as many connections as the room, and needs more to come back at its pace: a
    // room of the default 16,384 would leave it none under a hard limit of 20,000.
    const bool silent = mode == kovra::bench::PacedFlood::Mode::Silent;
    const std::size_t room = silent ? 4096 : ServerConfig{}.maxWaiting;
    const std::vector<std::string> options =
        silent ? std::vector<std::string>{"--max-waiting", std::to_string(room)} : std::vector<std::string>{};
    std::vector<std::uint32_t> manySources;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        manySources.push_back((127u << 24) | (1u << 16) | (i / 250) << 8 | (1 + i % 250));
    }
    const std::string playersAddress = "127.4.0.1";
    const std::vector<std::uint32_t> ownSource = {(127u << 24) | (4u << 16) | 1u};
    for (const double pace : paces) {
        const int threads = settings.floodThreads > 0
                                ? settings.floodThreads
                                : static_cast<int>(std::ceil(pace / kConnectsPerFloodThread));
        const DoorFigures before = measureFloor(manySources, pace, mode, threads, 0, settings.seconds);
        const DoorFigures holding = measureFloor(manySources, pace, mode, threads, room, settings.seconds);
        std::vector<std::string> lines;
        std::vector<double> doorUs;
        for (const bool fromPlayers : {false, true}) {
            ServiceProcess service(options);
            kovra::bench::PacedFlood flood(service.port(), ipv4Sources(fromPlayers ? ownSource : manySources),
                                           pace, mode, threads, mostFloodHeld());
            std::this_thread::sleep_for(std::chrono::seconds(1));
            Players players;
            const DoorFigures door = measureDoor(
                [&] { return service.cpuSeconds(); }, service.port(), flood,
                [&] {
                    players = arrivePlayers(service.port(), settings.seconds,
                                            fromPlayers ? std::function<std::string(std::size_t)>(
                                                              [&](std::size_t) { return playersAddress; })
                                                        : ownAddress,
                                            [] {});
                });
            std::vector<float> signInMs;
            int atFirst = 0;
            for (const std::unique_ptr<PacedPlayer>& player : players) {
                if (player->signedIn()) {
                    signInMs.push_back(static_cast<float>(player->signInMs()));
                    atFirst += player->attempts() == 1;
                }
            }
            char line[768];
            std::snprintf(line, sizeof line,
                          "door pace=%.0f mode=%s from=%s connects_per_s=%.0f players=%zu signed_in=%zu "
                          "at_first=%d sign_in_p50_ms=%.0f sign_in_p95_ms=%.0f svc_cpu_pct=%.0f "
                          "svc_us_per_connect=%.1f",
                          pace, settings.floodMode.c_str(),
                          fromPlayers ? "the-players-address" : "2000-sources", door.connectsPerS,
                          players.size(), signInMs.size(), atFirst, percentile(signInMs, 0.5),
                          percentile(signInMs, 0.95), door.cpuPct, door.cpuUsPerConnect);
            lines.push_back(std::string(line) + " drops=" + std::to_string(door.drops) +
                            " overflows=" + std::to_string(door.overflows));
            doorUs.push_back(door.cpuUsPerConnect);
        }
        const DoorFigures after = measureFloor(manySources, pace, mode, threads, 0, settings.seconds);
        const double floorUs = (before.cpuUsPerConnect + after.cpuUsPerConnect) / 2;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::printf(
                "%s svc_over_floor=%.2f floor_us_per_connect=%.1f (%.1f, %.1f) floor_connects_per_s=%.0f "
                "floor_drops=%llu floor_overflows=%llu holding_us_per_connect=%.1f holding_drops=%llu "
                "holding_overflows=%llu load1=%.1f\n",
                lines[i].c_str(), floorUs > 0 ? doorUs[i] / floorUs : 0.0, floorUs, before.cpuUsPerConnect,
                after.cpuUsPerConnect, before.connectsPerS,
                static_cast<unsigned long long>(before.drops + after.drops),
                static_cast<unsigned long long>(before.overflows + after.overflows), holding.cpuUsPerConnect,
                static_cast<unsigned long long>(holding.drops),
                static_cast<unsigned long long>(holding.overflows), loadAverage());
        }
        std::fflush(stdout);
    }
    return 0;
}

// ---- The crowd run ----

// IPv4 addresses in host order from 127.<first>.0.1 on, 250 to each last byte's range.
std::vector<std::uint32_t> loopbackSources(std::uint32_t count, std::uint32_t first) {
    std::vector<std::uint32_t> sources;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t block = i / 250;
        sources.push_back((127u << 24) | (first + block / 256) << 16 | (block % 256) << 8 | (1 + i % 250));
    }
    return sources;
}

std::string addressText(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

constexpr int kCrowd = 60;
constexpr int kSoloPlayers = 20;
constexpr int kCrowdAttempts = 3; // the game client's: the first, then after 1 and 2 s

// Players of one kind: how many, from which address each, how far away (none given: 50 and 150 ms in
// turn), whether they arrive together or one every 75 ms, and whether the service knows them.
struct PlayerKind {
    std::string name;
    int count = 0;
    std::function<std::string(std::size_t)> from;
    std::chrono::milliseconds roundTrip{0};
    bool together = false;
    bool known = false;
};

// Every kind arrives from now on, each player signing in as the game's client does (three attempts),
// with the keys given for its kind or fresh ones; they come back, kind after kind, once they have all
// signed in or given up.
Players arriveKinds(std::uint16_t port, const std::vector<PlayerKind>& kinds,
                    std::vector<std::vector<PlayerKey>> keys = {}) {
    keys.resize(kinds.size());
    struct Arrival {
        std::chrono::milliseconds at;
        std::size_t kind;
        std::size_t index;
    };
    std::vector<Arrival> arrivals;
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
        for (int i = 0; i < kinds[kind].count; ++i) {
            arrivals.push_back({kinds[kind].together ? std::chrono::milliseconds(0) : 75 * (i + 1) * 1ms,
                                kind, static_cast<std::size_t>(i)});
        }
    }
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
    Players players(arrivals.size());
    std::vector<std::size_t> firstOfKind(kinds.size(), 0);
    for (std::size_t kind = 1; kind < kinds.size(); ++kind) {
        firstOfKind[kind] = firstOfKind[kind - 1] + static_cast<std::size_t>(kinds[kind - 1].count);
    }
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (const Arrival& arrival : arrivals) {
        std::this_thread::sleep_until(start + arrival.at);
        const PlayerKind& kind = kinds[arrival.kind];
        const auto roundTrip =
            kind.roundTrip.count() > 0 ? kind.roundTrip : kRoundTrips[arrival.index % std::size(kRoundTrips)];
        auto& player = players[firstOfKind[arrival.kind] + arrival.index];
        std::optional<PlayerKey> key;
        if (arrival.index < keys[arrival.kind].size()) {
            key = std::move(keys[arrival.kind][arrival.index]);
        }
        player = std::make_unique<PacedPlayer>(port, kind.from(arrival.index), roundTrip, std::move(key));
        threads.emplace_back([one = player.get()] {
            if (one->signIn(kCrowdAttempts)) {
                one->hangUp();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return players;
}

struct Arrivals {
    int in = 0;
    int atFirst = 0;
    std::vector<float> signInMs;
};

Arrivals tally(const Players& players, std::size_t from, std::size_t to) {
    Arrivals arrivals;
    for (std::size_t i = from; i < to; ++i) {
        if (players[i]->signedIn()) {
            ++arrivals.in;
            arrivals.atFirst += players[i]->attempts() == 1;
            arrivals.signInMs.push_back(static_cast<float>(players[i]->signInMs()));
        }
    }
    return arrivals;
}

// The crowd behind one address, 150 ms away, arriving together; the solo players one every 75 ms, each
// from an address of its own.
PlayerKind crowdOf(int count, const std::string& address) {
    return {"crowd", count, [address](std::size_t) { return address; }, 150ms, true};
}
const PlayerKind kSolos{"solo", kSoloPlayers, ownAddress};

// One flood's run: the service, the flood until the room is full, then the players.
void crowdUnder(const std::string& name, const std::vector<std::uint32_t>& sources, double pace) {
    const std::string crowdAddress = "127.4.0.1";
    ServiceProcess service({});
    const auto threads = static_cast<int>(std::ceil(pace / kConnectsPerFloodThread));
    kovra::bench::PacedFlood flood(service.port(), ipv4Sources(sources), pace,
                                   kovra::bench::PacedFlood::Mode::Silent, threads, mostFloodHeld());
    const double roomSeconds = static_cast<double>(ServerConfig{}.maxWaiting) / pace;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(roomSeconds, 5.0) + 1));
    Players players;
    const DoorFigures door =
        measureDoor([&] { return service.cpuSeconds(); }, service.port(), flood,
                    [&] {
                        players = arriveKinds(service.port(), {crowdOf(kCrowd, crowdAddress), kSolos});
                    });
    flood.stop();
    Arrivals crowd = tally(players, 0, kCrowd);
    const Arrivals solo = tally(players, kCrowd, players.size());
    const float longest =
        crowd.signInMs.empty() ? 0.0f : *std::max_element(crowd.signInMs.begin(), crowd.signInMs.end());
    std::printf("crowd flood=%s connects_per_s=%.0f crowd=%d crowd_in=%d crowd_at_first=%d "
                "crowd_sign_in_p95_ms=%.0f crowd_sign_in_max_ms=%.0f solo=%d solo_in=%d solo_at_first=%d "
                "svc_cpu_pct=%.0f load1=%.1f\n",
                name.c_str(), door.connectsPerS, kCrowd, crowd.in, crowd.atFirst,
                percentile(crowd.signInMs, 0.95), static_cast<double>(longest), kSoloPlayers, solo.in,
                solo.atFirst, door.cpuPct, loadAverage());
    std::fflush(stdout);
}

int crowdRun(const Settings& settings) {
    const std::vector<double> paces =
        settings.floodRate > 0 ? std::vector<double>{settings.floodRate} : std::vector<double>{5000, 10000};
    const std::vector<std::uint32_t> manySources = loopbackSources(65536, 16);
    for (const double pace : paces) {
        crowdUnder("65536-sources-" + std::to_string(static_cast<int>(pace)), manySources, pace);
    }
    crowdUnder("the-crowds-address-100", {(127u << 24) | (4u << 16) | 1u}, 100);
    return 0;
}

// ---- The full sign-in run ----

constexpr int kFullSeats = 64;

// Waits for the frame that answers the request, throwing the others away; false when none came.
bool awaitAnswer(Connection& connection, std::uint16_t reqId, MessageType type) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    bool answered = false;
    while (!answered && Clock::now() < deadline) {
        pollfd ready{connection.fd, POLLIN, 0};
        ::poll(&ready, 1, 50);
        const bool open = readFrames(connection, [&](const FrameView& frame) {
            answered |= frame.reqId == reqId && frame.type == type;
        });
        if (!open) {
            return false;
        }
    }
    return answered;
}

// Sign-ins one after another from `from`, each with the known key, for the seconds; each newcomer finds
// the seats full and waits, and its PING after the sign-in tells that the service has dealt with it.
int signInsAtAFullService(std::uint16_t port, const PlayerKey& known, double seconds) {
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    int done = 0;
    while (Clock::now() < end) {
        Connection newcomer = connectFrom("127.6.0.1", port);
        std::optional<HelloOk> hello;
        send(newcomer, Hello{kMagic, kProtocolVersion, "load"}, 1);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!hello && Clock::now() < deadline) {
            pollfd ready{newcomer.fd, POLLIN, 0};
            ::poll(&ready, 1, 50);
            readFrames(newcomer, [&](const FrameView& frame) {
                if (frame.type == MessageType::HelloOk) {
                    hello = std::get<HelloOk>(decodeAny(frame.type, frame.payload).message);
                }
            });
        }
        if (!hello) {
            fail("no HELLO_OK for a newcomer");
        }
        SignIn signIn{known.publicKey(), {}, "Newcomer"};
        signIn.signature =
            known.sign(signInMessage(hello->serverId, hello->nonce, signIn.publicKey, signIn.alias));
        send(newcomer, signIn, 2);
        send(newcomer, Ping{7}, 3);
        if (!awaitAnswer(newcomer, 3, MessageType::Pong)) {
            fail("a newcomer's PING after its sign-in was not answered");
        }
        ::close(newcomer.fd);
        ++done;
    }
    return done;
}

// Each of `count` sources from 127.<first>... signs in with a bad signature and leaves, a batch at a time.
void failSignInsFrom(std::uint16_t port, std::uint32_t count, std::uint32_t first) {
    const std::vector<std::uint32_t> sources = loopbackSources(count, first);
    constexpr std::size_t kBatch = 1000;
    for (std::size_t start = 0; start < sources.size(); start += kBatch) {
        std::vector<Connection> batch;
        for (std::size_t i = start; i < std::min(sources.size(), start + kBatch); ++i) {
            batch.push_back(connectFrom(addressText(sources[i]), port));
        }
        Pump pump(batch);
        std::size_t refused = 0;
        for (Connection& connection : batch) {
            send(connection, Hello{kMagic, kProtocolVersion, "load"});
        }
        pump.until([&] { return refused == batch.size(); },
                   [&](Connection& connection, const AnyMessage& message) {
                       if (std::holds_alternative<HelloOk>(message)) {
                           send(connection, SignIn{connection.key->publicKey(), {}, "Bad"}, 2);
                       } else if (std::holds_alternative<Error>(message)) {
                           ++refused;
                       }
                   },
                   "the failed sign-ins");
        for (Connection& connection : batch) {
            ::close(connection.fd);
        }
    }
}

int fullSignInRun(const Settings& settings) {
    // The seated say nothing but the one player's PINGs while the sources fail their sign-ins.
    ServiceProcess service({"--max-sessions", std::to_string(kFullSeats), "--silent-timeout-ms", "600000"});
    // The newcomers' key, made a player's while seats are free.
    Connection first = connectFrom("127.6.0.2", service.port());
    signInAll(std::span(&first, 1));
    ::close(first.fd);
    const PlayerKey& known = *first.key;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // As many from each address as it may seat: a quarter of the seats.
    std::vector<Connection> seated;
    for (int i = 0; i + 1 < kFullSeats; ++i) {
        seated.push_back(connectFrom("127.5.0." + std::to_string(1 + i % 4), service.port()));
    }
    signInAll(seated);
    Connection pinging = connectFrom("127.5.0.4", service.port());
    signInAll(std::span(&pinging, 1));
    Bystander bystander(std::move(pinging));
    const auto phase = [&](const char* name, std::size_t remembered, bool signingIn) {
        bystander.pingMs.clear();
        std::atomic<bool> stop = false;
        std::thread pings([&] {
            for (std::uint32_t n = 1; !stop; ++n) {
                bystander.ask<Pong>(Ping{n}, bystander.pingMs);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const double cpuBefore = service.cpuSeconds();
        int signIns = 0;
        if (signingIn) {
            signIns = signInsAtAFullService(service.port(), known, settings.seconds);
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(settings.seconds));
        }
        const double cpu = service.cpuSeconds() - cpuBefore;
        stop = true;
        pings.join();
        std::printf("full-sign-in phase=%s remembered_sources=%zu sign_ins=%d svc_us_per_sign_in=%.0f "
                    "ping_p50_ms=%.2f ping_p99_ms=%.2f pings=%zu load1=%.1f\n",
                    name, remembered, signIns, signIns > 0 ? cpu * 1e6 / signIns : 0.0,
                    percentile(bystander.pingMs, 0.5), percentile(bystander.pingMs, 0.99),
                    bystander.pingMs.size(), loadAverage());
        std::fflush(stdout);
    };
    phase("quiet", 0, false);
    phase("sign-ins", 0, true);
    failSignInsFrom(service.port(), 70000, 16);
    phase("sign-ins", 65536, true);
    for (Connection& connection : seated) {
        ::close(connection.fd);
    }
    return 0;
}

// ---- The rules run ----

using FloodMode = kovra::bench::PacedFlood::Mode;
using kovra::svc::test::LoopbackSource;

// A shape of the door's: a flood (its pace, its sources, what its connections say) against a room of
// that size (0: the default), and the players who arrive once the room is full. With `seatsHeld`,
// players of four addresses hold every seat until 4.2 s after the players begin to arrive, so that
// those who sign in meanwhile wait for a seat.
struct RulesShape {
    std::string name;
    std::size_t room = 0;
    double pace = 0;
    std::vector<LoopbackSource> sources;
    FloodMode mode = FloodMode::Silent;
    std::vector<PlayerKind> players;
    bool seatsHeld = false;
};

constexpr auto kSeatsFreedAfter = 4200ms;
constexpr std::size_t kRoom4096 = 4096;
constexpr std::uint32_t kFloodedSite = 5;

// An address of the IPv6 site 2001:db8:SITE::/48, on its /64 numbered `network`.
std::string siteAddress(std::uint32_t site, std::uint32_t network) {
    char text[64];
    std::snprintf(text, sizeof text, "2001:db8:%x:%x::1", site, network);
    return text;
}

bool isSiteShape(const RulesShape& shape) {
    return shape.sources.front().isIpv6;
}

// Whether this process may connect from the documentation prefix: it runs where 2001:db8::/32 is
// routed to the loopback (`unshare -rn`, as docs/performance.md shows).
bool sitesRouted() {
    const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return false;
    }
    const int fd = kovra::svc::test::beginConnect(LoopbackSource::parse(siteAddress(kFloodedSite, 1)),
                                                  ntohs(address.sin6_port));
    pollfd made{fd, POLLOUT, 0};
    int error = 0;
    socklen_t errorLength = sizeof error;
    const bool routed = fd >= 0 && ::poll(&made, 1, 1000) == 1 &&
                        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 && error == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    ::close(listener);
    return routed;
}

std::vector<RulesShape> rulesShapes() {
    const std::string crowdAddress = "127.4.0.1";
    const std::vector<LoopbackSource> spread = ipv4Sources(loopbackSources(65536, 16));
    const std::vector<LoopbackSource> twoThousand = ipv4Sources(loopbackSources(2000, 1));
    const std::vector<LoopbackSource> manyOfSixteen = ipv4Sources(loopbackSources(256, 2));
    std::vector<LoopbackSource> networks;
    for (std::uint32_t network = 0; network < 4096; ++network) {
        networks.push_back(LoopbackSource::parse(siteAddress(kFloodedSite, network)));
    }
    // The crowds come back: the service knows them, as new players from one address are limited.
    const auto knownCrowd = [&](int count) {
        PlayerKind crowd = crowdOf(count, crowdAddress);
        crowd.known = true;
        return crowd;
    };
    const PlayerKind crowd = knownCrowd(kCrowd);
    const auto slow = [](std::chrono::milliseconds roundTrip) {
        return PlayerKind{"slow", kSoloPlayers, ownAddress, roundTrip};
    };
    const PlayerKind waiting{"waiting", 10, [](std::size_t i) {
                                 return "127.6.0." + std::to_string(1 + i);
                             }};
    const PlayerKind neighbours{"site", kSoloPlayers, [](std::size_t i) {
                                    return siteAddress(kFloodedSite, 0x8000 + static_cast<std::uint32_t>(i));
                                }};
    const PlayerKind elsewhere{"solo", kSoloPlayers, [](std::size_t i) {
                                   return siteAddress(0x100 + static_cast<std::uint32_t>(i), 1);
                               }};
    return {
        {"the crowd's own address, 100/s",
         0,
         100,
         ipv4Sources({(127u << 24) | (4u << 16) | 1u}),
         FloodMode::Silent,
         {crowd, kSolos}},
        {"the crowd's own address, 5,000/s, room 4,096",
         kRoom4096,
         5000,
         ipv4Sources({(127u << 24) | (4u << 16) | 1u}),
         FloodMode::Silent,
         {crowd, kSolos}},
        {"one source, 10,000/s, room 4,096",
         kRoom4096,
         10000,
         ipv4Sources({(127u << 24) | (2u << 16) | 1u}),
         FloodMode::Silent,
         {crowd, kSolos}},
        {"2,000 sources, 5,000/s, room 4,096",
         kRoom4096,
         5000,
         twoThousand,
         FloodMode::Silent,
         {crowd, kSolos}},
        {"2,000 sources, 10,000/s, room 4,096",
         kRoom4096,
         10000,
         twoThousand,
         FloodMode::Silent,
         {crowd, kSolos}},
        {"65,536 sources, 5,000/s", 0, 5000, spread, FloodMode::Silent, {crowd, kSolos}},
        {"65,536 sources, 10,000/s", 0, 10000, spread, FloodMode::Silent, {crowd, kSolos}},
        {"65,536 sources, 5,000/s, room 4,096", kRoom4096, 5000, spread, FloodMode::Silent, {crowd, kSolos}},
        {"65,536 sources, 6,000/s, room 4,096", kRoom4096, 6000, spread, FloodMode::Silent, {crowd, kSolos}},
        {"crowd of 200, 65,536 sources, 6,000/s, room 4,096",
         kRoom4096,
         6000,
         spread,
         FloodMode::Silent,
         {knownCrowd(200), kSolos}},
        {"crowd of 300, 65,536 sources, 6,000/s, room 4,096",
         kRoom4096,
         6000,
         spread,
         FloodMode::Silent,
         {knownCrowd(300), kSolos}},
        {"HELLO, 65,536 sources, 5,000/s, room 4,096",
         kRoom4096,
         5000,
         spread,
         FloodMode::Hello,
         {crowd, kSolos}},
        {"bad sign-ins, 65,536 sources, 5,000/s, room 4,096",
         kRoom4096,
         5000,
         spread,
         FloodMode::BadSignIn,
         {crowd, kSolos}},
        {"seats full, 2,000 sources, 5,000/s",
         0,
         5000,
         twoThousand,
         FloodMode::Silent,
         {waiting, kSolos},
         true},
        {"seats full, 256 sources, 2,000/s, room 4,096",
         kRoom4096,
         2000,
         manyOfSixteen,
         FloodMode::Silent,
         {waiting, kSolos},
         true},
        {"600 ms players, 256 sources, 3,700/s, room 4,096",
         kRoom4096,
         3700,
         manyOfSixteen,
         FloodMode::Silent,
         {slow(600ms), kSolos}},
        {"900 ms players, 256 sources, 3,000/s, room 4,096",
         kRoom4096,
         3000,
         manyOfSixteen,
         FloodMode::Silent,
         {slow(900ms), kSolos}},
        {"4,096 /64s of a /48, 5,000/s", 0, 5000, networks, FloodMode::Silent, {neighbours, elsewhere}},
    };
}

// Every seat held, by four addresses' players (64 each, as many as an address may hold), signed in at once.
std::vector<Connection> holdEverySeat(std::uint16_t port) {
    std::vector<Connection> seated;
    for (std::size_t i = 0; i < ServerConfig{}.maxSessions; ++i) {
        seated.push_back(connectFrom("127.5.0." + std::to_string(1 + i % 4), port));
    }
    signInAll(seated);
    return seated;
}

// Keys of players the service knows: each signed in once, from addresses the shapes' players do not
// use, fifty to an address (fewer than the seats an address may hold) and two hundred at a time (fewer
// than the seats), as new players an hour from an address are limited.
std::vector<PlayerKey> knownKeys(std::uint16_t port, int count) {
    constexpr int kPerAddress = 50;
    constexpr int kAtATime = 200;
    std::vector<PlayerKey> keys;
    for (int first = 0; first < count; first += kAtATime) {
        std::vector<Connection> batch;
        for (int i = first; i < std::min(count, first + kAtATime); ++i) {
            batch.push_back(connectFrom("127.7.0." + std::to_string(1 + i / kPerAddress), port));
        }
        signInAll(batch);
        for (Connection& connection : batch) {
            ::close(connection.fd);
            keys.push_back(std::move(*connection.key));
        }
        // The seats given up before the next batch signs in.
        std::this_thread::sleep_for(200ms);
    }
    return keys;
}

struct ShapeFigures {
    DoorFigures door;
    std::vector<Arrivals> kinds;
};

// The program under the shape's flood, once it has filled the room, while the players arrive.
ShapeFigures underShape(const RulesShape& shape, const Program& program) {
    std::vector<std::string> options;
    if (shape.room > 0) {
        options.insert(options.end(), {"--max-waiting", std::to_string(shape.room)});
    }
    if (shape.seatsHeld) {
        options.insert(options.end(), {"--silent-timeout-ms", "600000"});
    }
    ServiceProcess service(options, program, isSiteShape(shape) ? "::1" : "127.0.0.1");
    std::vector<std::vector<PlayerKey>> keys;
    for (const PlayerKind& kind : shape.players) {
        keys.push_back(kind.known ? knownKeys(service.port(), kind.count) : std::vector<PlayerKey>{});
    }
    std::vector<Connection> seated =
        shape.seatsHeld ? holdEverySeat(service.port()) : std::vector<Connection>{};
    const auto threads = static_cast<int>(std::ceil(shape.pace / kConnectsPerFloodThread));
    kovra::bench::PacedFlood flood(service.port(), shape.sources, shape.pace, shape.mode, threads,
                                   mostFloodHeld());
    const double room = static_cast<double>(shape.room > 0 ? shape.room : ServerConfig{}.maxWaiting);
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(room / shape.pace, 5.0) + 1));
    Players players;
    const DoorFigures door = measureDoor([&] { return service.cpuSeconds(); }, service.port(), flood,
                                         [&] {
                                             std::thread freeing([&] {
                                                 std::this_thread::sleep_for(kSeatsFreedAfter);
                                                 for (Connection& connection : seated) {
                                                     ::close(connection.fd);
                                                 }
                                             });
                                             players =
                                                 arriveKinds(service.port(), shape.players, std::move(keys));
                                             freeing.join();
                                         });
    flood.stop();
    ShapeFigures figures{door, {}};
    std::size_t first = 0;
    for (const PlayerKind& kind : shape.players) {
        figures.kinds.push_back(tally(players, first, first + static_cast<std::size_t>(kind.count)));
        first += static_cast<std::size_t>(kind.count);
    }
    return figures;
}

// Each shape against each program in turn, then the table of them side by side.
int rulesRun(const Settings& settings) {
    const std::vector<Program> programs =
        settings.programs.empty() ? std::vector<Program>{kThisProgram} : settings.programs;
    const bool routed = sitesRouted();
    std::vector<std::string> table;
    for (const RulesShape& shape : rulesShapes()) {
        if (shape.name.find(settings.shapeFilter) == std::string::npos) {
            continue;
        }
        if (isSiteShape(shape) && !routed) {
            std::printf("rules shape=\"%s\" skipped: 2001:db8::/32 is not routed to the loopback here (run "
                        "under unshare -rn as docs/performance.md shows)\n",
                        shape.name.c_str());
            continue;
        }
        std::vector<ShapeFigures> figures;
        for (const Program& program : programs) {
            figures.push_back(underShape(shape, program));
            const DoorFigures& door = figures.back().door;
            std::printf(
                "rules shape=\"%s\" program=%s made_per_s=%.0f svc_cpu_pct=%.0f svc_us_per_connect=%.1f",
                shape.name.c_str(), program.name.c_str(), door.connectsPerS, door.cpuPct,
                door.cpuUsPerConnect);
            for (std::size_t kind = 0; kind < shape.players.size(); ++kind) {
                const PlayerKind& of = shape.players[kind];
                std::printf(" %s=%d %s_in=%d %s_at_first=%d", of.name.c_str(), of.count, of.name.c_str(),
                            figures.back().kinds[kind].in, of.name.c_str(),
                            figures.back().kinds[kind].atFirst);
            }
            std::printf(" load1=%.1f\n", loadAverage());
            std::fflush(stdout);
        }
        for (std::size_t kind = 0; kind < shape.players.size(); ++kind) {
            std::string row = "| " + shape.name + " | " + std::to_string(shape.players[kind].count) + " " +
                              shape.players[kind].name + " |";
            for (const ShapeFigures& of : figures) {
                row += " " + std::to_string(of.kinds[kind].in) + " (" +
                       std::to_string(of.kinds[kind].atFirst) + ") |";
            }
            table.push_back(row);
        }
    }
    std::printf("\n| shape | players |");
    for (const Program& program : programs) {
        std::printf(" %s: in (at the first attempt) |", program.name.c_str());
    }
    std::printf("\n|---|---|");
    for (std::size_t i = 0; i < programs.size(); ++i) {
        std::printf("---|");
    }
    std::printf("\n");
    for (const std::string& row : table) {
        std::printf("%s\n", row.c_str());
    }
    return 0;
}

// 10,000 clients need more descriptors than the usual soft limit.
void raiseDescriptorLimit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

Settings readArguments(const std::vector<std::string>& arguments) {
    Settings settings;
    const std::map<std::string, int Settings::*> integers = {
        {"--clients", &Settings::clients},
        {"--threads", &Settings::threads},
        {"--write-threads", &Settings::writeThreads},
        {"--flood-size", &Settings::floodSize},
        {"--flood-addresses", &Settings::floodAddresses},
        {"--rotate-sources", &Settings::rotatingSources},
        {"--flood-threads", &Settings::floodThreads},
    };
    const std::map<std::string, double Settings::*> reals = {
        {"--rate", &Settings::rate},
        {"--flood-rate", &Settings::floodRate},
        {"--seconds", &Settings::seconds},
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const bool valued = i + 1 < arguments.size();
        if (name == "--tiny") {
            settings.clients = 8;
            settings.rate = 2000;
            settings.seconds = 1;
            settings.threads = 1;
        } else if (name == "--flood") {
            settings.flood = true;
        } else if (name == "--seat-flood") {
            settings.seatFlood = true;
        } else if (name == "--door") {
            settings.door = true;
        } else if (name == "--crowd") {
            settings.crowd = true;
        } else if (name == "--full-sign-in") {
            settings.fullSignIn = true;
        } else if (name == "--rules") {
            settings.rules = true;
        } else if (name == "--program" && valued && arguments[i + 1].find('=') != std::string::npos) {
            const std::string& given = arguments[++i];
            settings.programs.push_back(
                {given.substr(0, given.find('=')), given.substr(given.find('=') + 1)});
        } else if (name == "--shape" && valued) {
            settings.shapeFilter = arguments[++i];
        } else if (name == "--flood-mode" && valued) {
            settings.floodMode = arguments[++i];
        } else if (name == "--lockstep") {
            settings.lockstep = true;
        } else if (valued && integers.contains(name)) {
            settings.*integers.at(name) = std::stoi(arguments[++i]);
        } else if (valued && reals.contains(name)) {
            settings.*reals.at(name) = std::stod(arguments[++i]);
        } else {
            fail("unknown option " + name);
        }
    }
    if (settings.clients < static_cast<int>(kMaxMatchPlayers) || settings.clients % kMaxMatchPlayers != 0 ||
        settings.rate <= 0 || settings.seconds <= 0) {
        fail("--clients takes a multiple of four; --rate and --seconds more than 0");
    }
    if (settings.rotatingSources < 0 ||
        static_cast<std::uint32_t>(settings.rotatingSources) > FloodClient::kMostRotatingSources) {
        fail("--rotate-sources takes 0 to " + std::to_string(FloodClient::kMostRotatingSources));
    }
    return settings;
}

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();
    try {
        const Settings settings = readArguments(std::vector<std::string>(argv + 1, argv + argc));
        if (settings.seatFlood) {
            return seatFloodRun(settings);
        }
        if (settings.door) {
            return doorRun(settings);
        }
        if (settings.crowd) {
            return crowdRun(settings);
        }
        if (settings.fullSignIn) {
            return fullSignInRun(settings);
        }
        if (settings.rules) {
            return rulesRun(settings);
        }
        return settings.flood ? floodRun(settings.seconds) : relayRun(settings);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "service load: %s\n", error.what());
        return 1;
    }
}
