// Looking at what an output file would replace, and at outputs that would be one file.
#include "app/native/OutputFile.h"

#include "engine/platform/RegularFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace kovra {

std::string outputRefusal(const std::string& path, std::string_view signature, const char* kind) {
    OpenedFile file = openBoundedFile(path, std::numeric_limits<std::size_t>::max());
    if (file.outcome == FileReadOutcome::Missing) {
        return {};
    }
    if (file.outcome != FileReadOutcome::Read) {
        return refusalReason(file.outcome, file.error, 0);
    }
    file.size = std::min(file.size, signature.size());
    std::string start(file.size, '\0');
    const long long read = readOpenedFile(file, start.data());
    if (read == 0 || (read > 0 && start == signature)) {
        return {};
    }
    return read < 0 ? refusalReason(file.outcome, file.error, 0) : std::string("is not ") + kind;
}

bool nameOneFile(const std::string& first, const std::string& second) {
    const auto resolved = [](const std::string& path) {
        std::error_code ignored;
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
    };
    const std::filesystem::path one = resolved(first);
    if (!one.empty() && one == resolved(second)) {
        return true;
    }
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool outputsMayBeWritten(const std::vector<OutputFile>& outputs) {
    bool allowed = true;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const OutputFile& output = outputs[i];
        if (output.path.empty()) {
            continue;
        }
        if (const std::string refused = output.refusal(output.path); !refused.empty()) {
            std::fprintf(stderr, "%s %s: the file there %s; it is not replaced\n", output.what,
                         output.path.c_str(), refused.c_str());
            allowed = false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (!outputs[j].path.empty() && nameOneFile(outputs[j].path, output.path)) {
                std::fprintf(stderr,
                             "%s and %s name the same file (%s and %s); each needs a file of its own\n",
                             outputs[j].what, output.what, outputs[j].path.c_str(), output.path.c_str());
                allowed = false;
            }
        }
    }
    return allowed;
}

} // namespace kovra
