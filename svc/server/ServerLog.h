// The service's log: <data>/server.log (mode 0600) and, unless quiet, standard error. Lines carry
// codes, aliases, addresses and events; never keys, signatures, nonces or payloads.
#pragma once

#include <cstdio>
#include <string>

namespace kovra::svc {

class ServerLog {
public:
    ServerLog() = default;
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // Appends to the file from now on; false (and a line on standard error) when it cannot be opened.
    bool open(const std::string& path, bool toStderr);
    // One line, prefixed with the UTC time.
    void write(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    std::FILE* _file = nullptr;
    bool _toStderr = true;
};

} // namespace kovra::svc
