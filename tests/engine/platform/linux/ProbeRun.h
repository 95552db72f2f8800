// Runs one of the tests' probe programs with only the environment given, its output kept.
#pragma once

#include "tests/support/TemporaryFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kovra::test {

struct ProbeRun {
    // Also stays -1 when the child is ended by a signal, since WIFEXITED is false then.
    int exitCode = -1; // -1: it did not start or did not exit
    std::string output;
};

// What `output` keeps.
enum class ProbeOutput { Standard, WithErrors };

// The child gets exactly `environment` and no arguments beyond its own name. Its output goes to a
// file in a temporary folder, which is read back after waitpid returns.
inline ProbeRun runProbe(const char* program, std::vector<std::string> environment,
                         ProbeOutput kept = ProbeOutput::Standard) {
    const TemporaryFolder folder("probe-run");
    const std::string output = (folder.path() / "output").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT, 0600);
    if (kept == ProbeOutput::WithErrors) {
        // Stderr becomes a copy of the redirected stdout, so both streams land in the same file.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // These pointers point into the strings of `environment`, which outlive the spawn; the closing
    // nullptr ends the list as posix_spawn requires.
    std::vector<char*> variables;
    for (std::string& variable : environment) {
        variables.push_back(variable.data());
    }
    variables.push_back(nullptr);
    std::string name(program);
    char* arguments[] = {name.data(), nullptr};
    pid_t child = 0;
    // posix_spawn does no PATH search, so `program` must be a path.
    const int failed = ::posix_spawn(&child, program, &actions, nullptr, arguments, variables.data());
    posix_spawn_file_actions_destroy(&actions);
    ProbeRun run;
    int status = 0;
    if (failed == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    // The file is read even when the spawn failed; a missing file then leaves `output` empty.
    std::ifstream file(output);
    run.output.assign(std::istreambuf_iterator<char>(file), {});
    return run;
}

} // namespace kovra::test
