// Runs of the program itself for the host's tests: headless, in a fresh home, on the generated
// assets, its output kept.
#pragma once

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace kovra::test {

namespace fs = std::filesystem;

struct ProgramRun {
    int exitCode = -1;
    std::string output; // standard output and error together
};

inline std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// How many times the part stands in the text.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The game's log line of a round's end ("round over in WEAPON: score N, ..."), or empty.
inline std::string roundOverLine(const std::string& output) {
    const std::size_t at = output.find("round over in ");
    return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

// How a run starts: leading a process group of its own, no signal blocked, the signals that end a run at
// their defaults but for those asked to start ignored. A signal is ignored across posix_spawn only as
// the parent ignores it, so the parent ignores those for the moment of the spawn.
class SpawnAttributes {
public:
    explicit SpawnAttributes(const std::vector<int>& ignored) {
        posix_spawnattr_init(&_attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&_attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
            if (std::find(ignored.begin(), ignored.end(), signal) == ignored.end()) {
                sigaddset(&defaults, signal);
            }
        }
        posix_spawnattr_setsigdefault(&_attributes, &defaults);
        posix_spawnattr_setpgroup(&_attributes, 0);
        posix_spawnattr_setflags(&_attributes,
                                 POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (const int signal : ignored) {
            struct sigaction before {};
            ::sigaction(signal, &ignore, &before);
            _restored.emplace_back(signal, before);
        }
    }
    ~SpawnAttributes() {
        for (const auto& [signal, before] : _restored) {
            ::sigaction(signal, &before, nullptr);
        }
        posix_spawnattr_destroy(&_attributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &_attributes; }

private:
    posix_spawnattr_t _attributes;
    std::vector<std::pair<int, struct sigaction>> _restored; // the parent's own handling, given back
};

// A temporary folder for the runs of one test: a home per run, the touches file and the pictures.
class ProgramRunTest : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& text) const {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }

    // A run of the program that was started and not yet waited for.
    struct Started {
        pid_t pid = -1;
        fs::path output;
    };

    // The program with the options, in a fresh home, headless, on the generated assets.
    ProgramRun run(const std::string& name, std::vector<std::string> options) const {
        return finish(start(name, std::move(options)));
    }

    // The same, not waited for. `settings` ("NAME=value") replace the run's own and the test's; by
    // default there is no game service, so that a run starts none that outlives it. A run that is
    // not headless opens its window on the display that DISPLAY names. Every run has a session bus
    // address that leads nowhere unless the settings name one: no run reaches the user's bus, and
    // none starts a bus of its own (libdbus would fork a launcher under the sanitizers). A run leads
    // a process group of its own, so that a run killed takes what it started with it, and starts
    // with the signals the tests send at their defaults, whatever this program was started with.
    Started start(const std::string& name, std::vector<std::string> options,
                  const std::vector<std::string>& settings = {"KOVRA_SERVICE=off"},
                  bool headless = true) const {
        const fs::path home = folder / ("home-" + name);
        fs::create_directories(home);
        std::vector<std::string> environment(settings);
        const auto isSet = [&environment](const std::string& entry) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            for (const std::string& set : environment) {
                if (set.rfind(name, 0) == 0) {
                    return true;
                }
            }
            return false;
        };
        for (const std::string& own :
             {"KOVRA_HOME=" + home.string(), std::string("KOVRA_ASSETS=" KOVRA_GENERATED_ASSETS),
              std::string("ALSOFT_DRIVERS=null"), std::string("LSAN_OPTIONS=detect_leaks=0"),
              "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder / "no-session-bus").string()}) {
            if (!isSet(own)) {
                environment.push_back(own);
            }
        }
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            if (entry.rfind("KOVRA_", 0) != 0 && entry.rfind("ALSOFT_", 0) != 0 &&
                entry.rfind("LSAN_", 0) != 0 && !isSet(entry)) {
                environment.push_back(entry);
            }
        }
        if (headless) {
            options.insert(options.begin(), "--headless");
        }
        options.insert(options.begin(), program.string());
        options.insert(options.begin(), launcher.begin(), launcher.end());
        Started started;
        started.output = folder / (name + ".out");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, started.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<char*> argv;
        for (std::string& option : options) {
            argv.push_back(option.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        const SpawnAttributes attributes(ignoredAtStart);
        if (posix_spawn(&started.pid, argv[0], &actions, attributes.get(), argv.data(), envp.data()) != 0) {
            started.pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return started;
    }

    // The signals a run is started with ignored (as under nohup), for the tests of that case.
    std::vector<int> ignoredAtStart;

    // Whether the run is still going; it stays to be waited for.
    static bool running(const Started& started) {
        siginfo_t info{};
        return started.pid > 0 &&
               ::waitid(P_PID, static_cast<id_t>(started.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    // Waits for the run to end.
    static ProgramRun finish(const Started& started) {
        ProgramRun result;
        if (started.pid > 0) {
            int status = 0;
            ::waitpid(started.pid, &status, 0);
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        result.output = readAll(started.output);
        return result;
    }

    using Deadline = std::chrono::steady_clock::time_point;
    // A deadline the given time from now.
    static Deadline after(std::chrono::seconds time) { return std::chrono::steady_clock::now() + time; }

    // Waits for the run to end, but not past the deadline: a run still going then (hung) is killed, and
    // its exit code is -1.
    static ProgramRun finishBy(const Started& started, Deadline deadline) {
        while (running(started) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (running(started)) {
            ::kill(-started.pid, SIGKILL);
        }
        return finish(started);
    }

    // Waits for the text in the run's output (or the deadline), then ends the run through its quit
    // path, as Ctrl-C would: for runs that go on until what the test waits for has happened.
    static ProgramRun endAfter(const Started& started, const std::string& text, Deadline deadline) {
        waitForOutput(started, text, deadline);
        ::kill(started.pid, SIGTERM);
        return finishBy(started, deadline);
    }

    // Waits until the run's output holds the text, the run ends, or the deadline passes; whether the
    // text came.
    static bool waitForOutput(const Started& started, const std::string& text, Deadline deadline) {
        return waitUntil(
            started, [&] { return readAll(started.output).find(text) != std::string::npos; }, deadline);
    }

    // Waits until what the run does has come (`came`), the run ends, or the deadline passes; whether it
    // came.
    static bool waitUntil(const Started& started, const std::function<bool()>& came, Deadline deadline) {
        while (!came()) {
            if (!running(started) || std::chrono::steady_clock::now() >= deadline) {
                return came();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    kovra::test::TemporaryFolder temporary{"kovra-program"};
    const fs::path& folder = temporary.path();
    fs::path program = KOVRA_PROGRAM; // the program the runs start
    // A program (an absolute path) and its arguments that the runs start the program under; none when
    // empty.
    std::vector<std::string> launcher;
};

} // namespace kovra::test
