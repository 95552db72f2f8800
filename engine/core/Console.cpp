// The debug console: its command table, the listener and worker thread, the hand-over of work to
// the main thread and the forwarding of log lines.
#include "engine/core/Console.h"

#include "engine/core/Configuration.h"
#include "engine/core/ConsoleArguments.h"
#include "engine/core/Log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kovra {
namespace {

// How long the worker waits for input before it looks at its end flag and the log lines again.
constexpr int kPollMilliseconds = 50;
// Bytes taken from one client per recv, in a buffer on the worker's stack; a longer burst stays in
// the socket and poll reports it again in the next round.
constexpr std::size_t kReadChunk = 64 * 1024;
// A client that reads nothing holds a send up for at most this long.
constexpr int kSendTimeoutSeconds = 1;
// Connections the kernel may queue before accept4 takes them; only kMaxClients of them are kept,
// and the rest are answered and closed.
constexpr int kListenBacklog = 4;

// A numeric address, IPv4 or IPv6, with the port; false when the text is no such address.
bool readAddress(const std::string& text, int port, sockaddr_storage& address, socklen_t& length) {
    // Zeroing first leaves no stray bytes in the unused tail of the storage or in fields such as
    // sin6_flowinfo and sin6_scope_id.
    std::memset(&address, 0, sizeof address);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        // The caller has already checked 0 to 65535, so the narrowing to uint16_t keeps the value;
        // htons puts it in network order.
        v4->sin_port = htons(static_cast<uint16_t>(port));
        length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// Only the family tag decides: anything but AF_INET is read as sockaddr_in6, and readAddress
// produces no third family.
bool isLoopback(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    // IPv4's loopback written as IPv6 (::ffff:127.0.0.1) is IPv4's loopback.
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    // In a mapped address the IPv4 part fills the last four bytes, so byte 12 is its first octet.
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr) ||
           (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127);
}

// Reads back the port the kernel actually bound, which differs from the requested one when port 0
// asked for any free port; 0 if getsockname fails.
int boundPort(int fd) {
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return 0;
    }
    return bound.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                                      : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
}

// A listening socket, or -1 with a log line.
int openListener(const sockaddr_storage& address, socklen_t length, const std::string& text, int port) {
    // With a non-blocking listener, an accept4 after a connection vanished between poll and accept
    // returns at once instead of stalling the worker.
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        log("Console: no socket for %s: %s", text.c_str(), std::strerror(errno));
        return -1;
    }
    const int on = 1;
    // SO_REUSEADDR lets a restarted console bind the same port while old connections still linger;
    // a failure to set it is ignored.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // bind and listen share one failure path, and errno still holds the failing call's code when
    // the log line reads it.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        listen(fd, kListenBacklog) != 0) {
        log("Console: cannot listen on %s port %d: %s", text.c_str(), port, std::strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// ---- life and commands ----

Console::Console() {
    // The built-in commands go in first, so a later addCommand with the same name replaces them.
    addBuiltInCommands();
}

Console::~Console() {
    // stop joins the worker before anything else is torn down; work still queued is dropped
    // without running, and only its duplicated sockets are closed.
    stop();
    for (const Work& work : _pendingWork) {
        close(work.fd);
    }
}

void Console::addCommand(Command command) {
    // The name is copied out first because the map key is evaluated after the right side, when
    // command, and with it command.name, has already been moved from.
    std::string name = command.name;
    _commands[name] = std::move(command);
}

void Console::runCommandLine(int fd, std::string_view line) {
    // splitCommandLine has already trimmed the blanks around the name and the argument, so an
    // empty or all-blank line only gets a fresh prompt.
    const console::CommandLine commandLine = console::splitCommandLine(line);
    if (commandLine.name.empty()) {
        console::mydprintf(fd, "%s", kPrompt);
        return;
    }
    // The lookup uses the exact, case-sensitive name.
    const auto found = _commands.find(commandLine.name);
    if (found == _commands.end()) {
        console::mydprintf(fd, "Unknown command: '%s'. Type 'help' for the list of commands.\n",
                           commandLine.name.c_str());
        return;
    }
    // The callback gets the rest of the line as one string, parses it itself and runs on the
    // calling thread, which is the worker for client lines.
    found->second.callback(fd, commandLine.argument);
}

void Console::addBuiltInCommands() {
    addCommand({"config", "Print the Configuration object", [this](int fd, const std::string&) {
                    // Configuration is read on the main thread: the work is queued, and the answer
                    // and the prompt go to the duplicated socket when runEngineThreadWork runs it.
                    performInEngineThread(fd, [](int client) {
                        console::mydprintf(client, "%s", Configuration::getInstance()->getInfo().c_str());
                        console::mydprintf(client, "%s", kPrompt);
                    });
                }});
    addCommand({"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
                [this](int fd, const std::string& argument) {
                    commandDebugMsg(fd, argument);
                }});
    addCommand({"exit", "Close connection to the console", [this](int fd, const std::string&) {
                    commandExit(fd);
                }});
    addCommand({"help", "Print this message", [this](int fd, const std::string&) {
                    commandHelp(fd);
                }});
    addCommand({"version", "print version string ", [](int fd, const std::string&) {
                    // Runs right on the worker thread, since it reads no engine state.
                    console::mydprintf(fd, "%s\n", kovraVersion());
                }});
}

void Console::commandDebugMsg(int fd, const std::string& argument) {
    // Only the exact words on and off change the flag, and setting it prints nothing; any other
    // argument, the empty one included, reports the current state.
    if (argument == "on" || argument == "off") {
        _forwardDebug = argument == "on";
        return;
    }
    console::mydprintf(fd, "Debug message is: %s\n", _forwardDebug ? "on" : "off");
}

void Console::commandExit(int fd) {
    // The socket is closed and marked; consumeInput stops at once on the closed flag, so later
    // lines in the same chunk do not run, and workerLoop erases the entry at the end of the round.
    closeClient(fd);
}

void Console::commandHelp(int fd) const {
    // The header goes out with its terminating zero byte.
    static constexpr char kHeader[] = "\nAvailable commands:\n";
    console::sendBytes(fd, kHeader, sizeof kHeader);
    for (const auto& [name, command] : _commands) {
        console::mydprintf(fd, "\t%s", name.c_str());
        // Pads the help column by name length: 3 tabs under 8 characters, 2 for 8 to 15, none from
        // 24; "debugmsg" (8) gets 3 - 1 = 2.
        const int tabs = 3 - static_cast<int>(std::min<std::size_t>(name.size() / 8, 3));
        for (int i = 0; i < tabs; ++i) {
            console::mydprintf(fd, "\t");
        }
        console::mydprintf(fd, "%s\n", command.help.c_str());
    }
}

// ---- listening ----

bool Console::listenOnTCP(int port, const std::string& address) {
    // _running guards the single listener: a second call opens no socket and starts no second
    // worker.
    if (_running) {
        kovra::log("Console: already listening on port %d", _listeningPort);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = 0;
    // The range check runs before readAddress narrows the port to 16 bits, so 70000 is refused
    // instead of wrapping to 4464.
    if (port < 0 || port > 65535 || !readAddress(address, port, bound, length)) {
        kovra::log("Console: '%s' port %d is no numeric address and port to listen on", address.c_str(),
                   port);
        return false;
    }
    const int fd = openListener(bound, length, address, port);
    if (fd < 0) {
        return false;
    }
    if (!isLoopback(bound)) {
        kovra::log("Console: listening on %s, which other machines can reach; the console has no login",
                   address.c_str());
    }
    _listenFd = fd;
    // The port is read back from the socket, so a request for port 0 reports the port the kernel
    // chose.
    _listeningPort = boundPort(fd);
    // Both flags are set before the thread starts, so the worker never sees an end flag left over
    // from an earlier stop.
    _endThread = false;
    _running = true;
    _worker = std::thread([this] { workerLoop(); });
    kovra::log("Console: listening on %s port %d", address.c_str(), _listeningPort);
    return true;
}

void Console::stop() {
    if (!_running) {
        return;
    }
    _endThread = true;
    // The join comes before the clients and the listener are closed, since the worker alone
    // touches _clients while it runs; it sees _endThread within one poll timeout of about 50 ms.
    _worker.join();
    closeAllClients();
    close(_listenFd);
    _listenFd = -1;
    _listeningPort = 0;
    _running = false;
}

void Console::workerLoop() {
    std::vector<pollfd> polled;
    while (!_endThread) {
        // The poll set is rebuilt each round: slot 0 is the listener and slot i is _clients[i -
        // 1], so clients added or erased between rounds never misalign it.
        polled.assign(1, pollfd{_listenFd, POLLIN, 0});
        for (const Client& client : _clients) {
            polled.push_back(pollfd{client.fd, POLLIN, 0});
        }
        // A timeout (0) or an error (-1) skips the reads, but the log lines are still forwarded
        // and closed clients still erased.
        if (poll(polled.data(), polled.size(), kPollMilliseconds) > 0) {
            if ((polled[0].revents & POLLIN) != 0) {
                acceptClient();
            }
            // Clients accepted just now are polled in the next round; indices match the older ones.
            for (std::size_t i = 1; i < polled.size(); ++i) {
                // Any revents, POLLHUP and POLLERR included, leads to a read, where recv returning
                // 0 or an error closes the client.
                if (polled[i].revents != 0 && !_clients[i - 1].closed) {
                    readClient(_clients[i - 1]);
                }
            }
        }
        sendPendingLogLines();
        // Closed clients are erased only here, after the reads and the log forwarding, so the
        // indices used above stay valid for the whole round.
        std::erase_if(_clients, [](const Client& client) { return client.closed; });
    }
}

void Console::acceptClient() {
    // No peer address is kept; the accepted socket is created without SOCK_NONBLOCK, so its sends
    // can wait, up to the timeout set below.
    const int fd = accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // Closed entries are erased at every round's end, so this counts open clients; one more gets a
    // one-line refusal and is closed at once.
    if (_clients.size() >= kMaxClients) {
        console::mydprintf(fd, "console: too many clients, try again later\n");
        close(fd);
        return;
    }
    const timeval timeout{kSendTimeoutSeconds, 0};
    // With SO_SNDTIMEO, a send to a client that has stopped reading gives up after about a second
    // instead of holding the worker and every other client; a failure to set it is ignored.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    _clients.push_back(Client{fd, {}, false, false});
    console::mydprintf(fd, "%s", kPrompt);
}

void Console::readClient(Client& client) {
    char chunk[kReadChunk];
    const ssize_t received = recv(client.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    // MSG_DONTWAIT turns a wake-up with no data into EAGAIN; that and an interrupt leave the
    // client for the next round.
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    // 0 is an orderly close by the peer; any other error also drops the client.
    if (received <= 0) {
        closeClient(client.fd);
        return;
    }
    consumeInput(client, std::string_view(chunk, static_cast<std::size_t>(received)));
}

// Runs every line the bytes complete; a line over the limit is answered once and skipped to its end.
void Console::consumeInput(Client& client, std::string_view bytes) {
    while (!bytes.empty() && !client.closed) {
        // end is npos when the rest holds no newline, and substr then takes all of it.
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!client.discarding) {
            client.input.append(piece);
            // The limit applies to the accumulated line, so it holds across chunks: a line
            // reaching 6 MiB plus one byte over several reads is answered once, and its later
            // pieces are not appended.
            if (client.input.size() > kMaxLineLength) {
                console::mydprintf(client.fd, "console: line longer than %zu bytes, ignored\n",
                                   kMaxLineLength);
                client.input.clear();
                client.discarding = true;
            }
        }
        // An unfinished line stays in client.input, or keeps being discarded, until a later chunk
        // brings its newline.
        if (end == std::string_view::npos) {
            return;
        }
        if (!client.discarding) {
            // exchange empties the buffer before the command runs, so it is already clear if the
            // command closes the client.
            const std::string line = std::exchange(client.input, {});
            runCommandLine(client.fd, line);
        }
        // A newline ends any discarding, so the line after an over-long one is read normally.
        client.discarding = false;
        // end + 1 skips the newline; a trailing \r stays in the line, and splitCommandLine trims
        // it.
        bytes.remove_prefix(end + 1);
    }
}

void Console::closeClient(int fd) {
    // Marks instead of erasing, because workerLoop walks _clients by index and consumeInput holds
    // a reference into it.
    for (Client& client : _clients) {
        if (client.fd == fd && !client.closed) {
            close(client.fd);
            client.closed = true;
        }
    }
}

void Console::closeAllClients() {
    for (Client& client : _clients) {
        if (!client.closed) {
            close(client.fd);
        }
    }
    // Only stop calls this, after the worker has been joined.
    _clients.clear();
}

// ---- the main thread ----

bool Console::performInEngineThread(int fd, std::function<void(int fd)> work) {
    // _workMutex guards only the queue; the refusal is sent after unlocking, so a slow client's
    // send does not hold up other threads queuing work or the main thread taking it.
    std::unique_lock lock(_workMutex);
    if (_pendingWork.size() >= kMaxPendingWork) {
        lock.unlock();
        console::mydprintf(fd, "console: too many commands waiting, try again later\n");
        return false;
    }
    // The duplicate keeps the socket open after exit or stop closes the client's own descriptor,
    // until runEngineThreadWork closes it, so the answer cannot land on an unrelated socket that
    // reused the number.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return false;
    }
    _pendingWork.push_back(Work{copy, std::move(work)});
    return true;
}

void Console::runEngineThreadWork() {
    // The whole queue is swapped out under the lock and run unlocked, so work that calls
    // performInEngineThread again queues for the next call instead of blocking on the mutex.
    std::deque<Work> work;
    {
        std::lock_guard lock(_workMutex);
        work.swap(_pendingWork);
    }
    for (Work& item : work) {
        item.work(item.fd);
        // Each duplicate is closed right after its own work; the client's original socket is left
        // alone.
        close(item.fd);
    }
}

// ---- log lines ----

void Console::log(const char* text) {
    // Checked before locking, so with forwarding off a log call costs one atomic read and keeps
    // nothing.
    if (!_forwardDebug) {
        return;
    }
    std::lock_guard lock(_logMutex);
    _pendingLogLines.emplace_back(text);
    // At 1001 lines the oldest is dropped and counted, which holds the queue at
    // kMaxPendingLogLines.
    if (_pendingLogLines.size() > kMaxPendingLogLines) {
        _pendingLogLines.pop_front();
        ++_droppedLogLines;
    }
}

std::vector<std::string> Console::takePendingLogLines() {
    std::lock_guard lock(_logMutex);
    std::vector<std::string> lines;
    if (_droppedLogLines > 0) {
        char notice[64];
        // The drop notice goes first in the batch, ahead of the lines that were kept.
        std::snprintf(notice, sizeof notice, "console: %zu log lines dropped\n", _droppedLogLines);
        lines.emplace_back(notice);
        _droppedLogLines = 0;
    }
    // The strings are moved out and the queue cleared under one lock, so each line is handed over
    // exactly once.
    lines.insert(lines.end(), std::make_move_iterator(_pendingLogLines.begin()),
                 std::make_move_iterator(_pendingLogLines.end()));
    _pendingLogLines.clear();
    return lines;
}

void Console::sendPendingLogLines() {
    const std::vector<std::string> lines = takePendingLogLines();
    // Each line goes to every client in turn; one client that has stopped reading can hold each
    // send up to the send timeout.
    for (const Client& client : _clients) {
        for (const std::string& line : lines) {
            if (!client.closed) {
                console::sendBytes(client.fd, line.data(), line.size());
            }
        }
    }
}

// ---- output ----

namespace console {

void mydprintf(int fd, const char* format, ...) {
    // vsnprintf writes at most sizeof buffer - 1 characters plus a terminating zero but returns
    // the full length wanted, so the count is clamped before the cut result is sent.
    char buffer[16386];
    va_list arguments;
    va_start(arguments, format);
    const int written = vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // An empty result (0) or a formatting error (negative) sends nothing.
    if (written > 0) {
        sendBytes(fd, buffer, std::min(static_cast<std::size_t>(written), sizeof buffer - 1));
    }
}

void sendBytes(int fd, const void* bytes, std::size_t size) {
    const auto* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE.
        const ssize_t sent = send(fd, next, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        // Any other error, a send timeout included, or a zero-byte send gives up on the rest.
        if (sent <= 0) {
            return;
        }
        // A partial send moves along the buffer until every byte is out.
        next += sent;
        size -= static_cast<std::size_t>(sent);
    }
}

} // namespace console
} // namespace kovra
