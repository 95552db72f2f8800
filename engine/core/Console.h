// The remote debugging console: a table of named text commands that clients reach over TCP, one
// command per line, each answered with text on the client's socket.
#pragma once

#include "engine/core/Ref.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kovra {

// Built with the commands that need nothing beyond this library ("config", "debugmsg", "exit", "help",
// "version"); the director adds the ones that reach the scene, the file layer and the GL view. Nothing
// listens until listenOnTCP is called, and then only on the address given, 127.0.0.1 unless a setting says
// otherwise. A worker thread accepts clients and reads their lines; a command runs on that thread,
// and whatever reads or changes engine state is handed to the main thread with performInEngineThread.
class Console : public Ref {
public:
    using Callback = std::function<void(int fd, const std::string& argument)>;
    struct Command {
        std::string name;
        std::string help;
        Callback callback;
    };

    static constexpr const char* kPrompt = "> ";
    static constexpr const char* kDefaultAddress = "127.0.0.1";
    // A longer line is answered with an error and dropped: it bounds what one client can make the
    // console hold.
    static constexpr std::size_t kMaxLineLength = 6 * 1024 * 1024;
    static constexpr std::size_t kMaxClients = 8;
    // Log lines kept for the clients while forwarding is on; the oldest go first.
    static constexpr std::size_t kMaxPendingLogLines = 1000;
    // Commands waiting for the main thread; more are refused with an answer to the client.
    static constexpr std::size_t kMaxPendingWork = 256;

    Console();
    ~Console() override;

    // ---- commands ----

    // Replaces a command of the same name.
    void addCommand(Command command);
    const std::map<std::string, Command>& getCommands() const { return _commands; }
    // Runs one line as if a client had sent it on `fd`; unknown names are answered. On the worker
    // thread, or while nothing listens.
    void runCommandLine(int fd, std::string_view line);

    // ---- listening ----

    // Binds a numeric IPv4 or IPv6 address (never a host name) and starts the worker thread.
    // Port 0 takes any free port (see getListeningPort). False, with a log line, when the address
    // does not read or cannot be bound, or the console already listens.
    bool listenOnTCP(int port, const std::string& address = kDefaultAddress);
    // Closes every client and the listening socket and joins the worker thread.
    void stop();
    bool isRunning() const { return _running; }
    int getListeningPort() const { return _listeningPort; }

    // ---- the main thread ----

    // Queues work for the main thread with its own copy of the client's socket, so the answer goes
    // out even if the client is closed meanwhile. Any thread. False, answered to the client, when
    // too much work is waiting already.
    bool performInEngineThread(int fd, std::function<void(int fd)> work);
    // Runs the queued work; the director calls it at every main-loop call, paused or stopped
    // animation included, so that "director resume" and "director start" can still arrive.
    void runEngineThreadWork();

    // ---- log lines ----

    // Any thread: keeps a copy for the clients while forwarding is on.
    void log(const char* text);
    bool isForwardingDebug() const { return _forwardDebug; }
    void setForwardingDebug(bool forward) { _forwardDebug = forward; }
    // Takes the kept lines; the worker sends them to every client.
    std::vector<std::string> takePendingLogLines();

private:
    struct Client {
        int fd = -1;
        std::string input;       // bytes of the line not yet complete
        bool discarding = false; // the current line grew too long; dropped up to its end
        bool closed = false;
    };
    struct Work {
        int fd; // a duplicate of the client's socket, closed after the work ran
        std::function<void(int fd)> work;
    };

    void addBuiltInCommands();
    void commandDebugMsg(int fd, const std::string& argument);
    void commandExit(int fd);
    void commandHelp(int fd) const;

    void workerLoop();
    void acceptClient();
    void readClient(Client& client);
    void consumeInput(Client& client, std::string_view bytes);
    void closeClient(int fd);
    void sendPendingLogLines();
    void closeAllClients();

    std::map<std::string, Command> _commands;

    int _listenFd = -1;
    int _listeningPort = 0;
    std::vector<Client> _clients; // worker thread only while it runs
    std::thread _worker;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endThread{false};

    std::atomic<bool> _forwardDebug{false};
    std::mutex _logMutex;
    std::deque<std::string> _pendingLogLines;
    std::size_t _droppedLogLines = 0; // since the last hand-over

    std::mutex _workMutex;
    std::deque<Work> _pendingWork;
};

namespace console {

// Formats like printf into at most 16385 characters and sends them on the socket without a
// terminator. A closed client is not an error (and raises no SIGPIPE).
void mydprintf(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Sends the bytes as they are, all of them unless the client is gone.
void sendBytes(int fd, const void* bytes, std::size_t size);

} // namespace console
} // namespace kovra
