// Fuzzes the debug console's command lines: each input line goes through the console's own commands
// and through every argument reader the engine commands use, answers going to a drained socket.
#include "engine/core/Console.h"
#include "engine/core/ConsoleArguments.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

namespace {

// The console writes its answers to fds[0], and drain reads them from fds[1]. Both ends are
// non-blocking, so neither a full buffer nor an empty one stalls the fuzzer.
struct Socket {
    Socket() {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
    }
    void drain() const {
        char chunk[65536];
        while (read(fds[1], chunk, sizeof chunk) > 0) {
        }
    }
    int fds[2] = {-1, -1};
};

// The same argument text goes to every parser, and the results are discarded. The volatile keeps
// the swipe computation from being optimised away.
void readArguments(std::string_view line) {
    using namespace kovra::console;
    const CommandLine commandLine = splitCommandLine(line);
    const TouchRequest touch = parseTouchArgument(commandLine.argument);
    if (touch.kind == TouchRequest::Kind::Swipe) {
        volatile std::size_t moves = swipeMoves(touch.from, touch.to).size();
        static_cast<void>(moves);
    }
    static_cast<void>(parseResolutionArgument(commandLine.argument));
    // The upload-name check sees only the argument's first space-separated word.
    static_cast<void>(isSafeUploadName(commandLine.argument.substr(0, commandLine.argument.find(' '))));
    static_cast<void>(isFloat(commandLine.argument));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The socket and console are made once and persist across inputs, so state left by earlier
    // commands carries over.
    static const Socket socket;
    static kovra::Console* console = new kovra::Console();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        // Lines split at '\n'. A final line without one is taken whole, and empty lines between
        // newlines are still run.
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        readArguments(line);
        console->runCommandLine(socket.fds[0], line);
        // Work that the commands queued for the engine thread runs right after each line.
        console->runEngineThreadWork();
        // Answers are drained after each line so that the socket buffer keeps room.
        socket.drain();
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    return 0;
}
