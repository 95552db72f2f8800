// The service run as its program, kovra-svc, by a test: started with arguments, its exit awaited or a
// signal sent, and the port it writes once listening.
#pragma once

#include "tests/support/TemporaryFolder.h"
#include "tests/svc/server/Patience.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kovra::svc::test {

// The program's process, killed when the test is done with it. It runs in a process group of its own:
// in the test's group, which may have no parent outside it (as under a CI runner's session), a stopped
// program would be hung up on and woken by the kernel whenever another process of the group ended.
class Program {
public:
    // Its standard error, with the log, goes to `errors` when a file is named; else it is quiet. With
    // `openFiles`, it may open no more than that many files (soft and hard limit).
    explicit Program(std::vector<std::string> arguments, const std::string& errors = {},
                     std::size_t openFiles = 0) {
        arguments.insert(arguments.begin(), KOVRA_SVC_PROGRAM);
        if (openFiles > 0) {
            arguments.insert(arguments.begin(), {kLimitProgram, "--nofile=" + std::to_string(openFiles) +
                                                                    ":" + std::to_string(openFiles)});
        }
        if (errors.empty()) {
            arguments.push_back("--quiet");
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!errors.empty()) {
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        EXPECT_EQ(posix_spawn(&_pid, argv[0], &actions, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }

    // The exit code once it has ended within the time, else -1.
    int exitWithin(std::chrono::milliseconds limit = std::chrono::milliseconds(kPatienceMs)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    void signal(int number) { ::kill(_pid, number); }
    // SIGSTOP, then waits until every thread has stopped: a thread that is in a system call when the
    // signal comes stops only on its way out of it, and an epoll_wait then still returns what came
    // ready meanwhile.
    void stop() {
        signal(SIGSTOP);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (!stopped() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(stopped()) << "the service did not stop";
    }

private:
    // util-linux's, which sets the limits and runs the program in its own process.
    static constexpr const char* kLimitProgram = "/usr/bin/prlimit";

    bool stopped() const {
        std::error_code error;
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(_pid) + "/task", error)) {
            std::ifstream file(task.path() / "stat");
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            const std::size_t name = text.rfind(')');
            if (name == std::string::npos || name + 2 >= text.size() || text[name + 2] != 'T') {
                return false;
            }
        }
        return !error;
    }

    pid_t _pid = -1;
};

// The port from the port file, once the program has written it.
inline std::uint16_t waitForPort(const std::string& portFile) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(portFile);
        std::string text;
        if (std::getline(file, text) && text.rfind("127.0.0.1:", 0) == 0) {
            return static_cast<std::uint16_t>(std::stoi(text.substr(10)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ADD_FAILURE() << "no port file";
    return 0;
}

// A folder for one program's data and port file, and the arguments that name them.
struct ProgramFolder {
    kovra::test::TemporaryFolder folder{"kovra-svc-program"};
    std::string data = (folder.path() / "data").string();
    std::string port = (folder.path() / "port").string();
    std::vector<std::string> arguments(std::vector<std::string> more = {}) const {
        std::vector<std::string> all = {"--listen", "127.0.0.1:0", "--port-file", port, "--data", data};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
};

} // namespace kovra::svc::test
