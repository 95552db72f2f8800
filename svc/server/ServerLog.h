// The service's log: <data>/server.log (mode 0600) and, unless quiet, standard error. Lines carry
// codes, aliases, addresses and events; never keys, signatures, nonces or payloads.
//
// A busy service must not fill the disk with it: past its cap the file is rotated by renaming
// (server.log.1, server.log.2; three files at most), and lines of one kind (one format) beyond
// kLinesPerKind in a minute are held back and summed up in one line when the minute is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>

namespace kovra::svc {

// Ends every line that says why the service did not start.
inline constexpr const char* kNotStarted = "; the service did not start";

class ServerLog {
public:
    static constexpr std::size_t kDefaultCapBytes = 8 * 1024 * 1024;
    static constexpr int kKeptFiles = 3;
    static constexpr int kLinesPerKind = 20;
    static constexpr std::int64_t kWindowMs = 60000;

    // Monotonic milliseconds.
    using Clock = std::function<std::int64_t()>;

    explicit ServerLog(Clock clock = steadyMs);
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // Appends to the file from now on; false (with the reason on standard error) when it cannot be
    // opened.
    bool open(const std::string& path, bool toStderr, std::size_t capBytes = kDefaultCapBytes);
    // One line, prefixed with the UTC time (or held back, see above).
    void write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Sums up what the minute held back once it is over.
    void tick();

    static std::int64_t steadyMs();

private:
    struct Kind {
        int written = 0;
        std::uint64_t heldBack = 0;
        std::string last; // the last line held back
    };

    void endWindowIfOver();
    void emit(const char* text);
    void rotate();

    Clock _clock;
    std::string _path;
    std::FILE* _file = nullptr;
    std::size_t _capBytes = kDefaultCapBytes;
    std::size_t _fileBytes = 0;
    bool _toStderr = true;
    std::int64_t _windowStartMs = 0;
    std::unordered_map<const char*, Kind> _kinds; // by format
};

} // namespace kovra::svc
