// Looking for the first screen's files under the asset root, as start-up will.
#include "app/native/AssetFilesCheck.h"

#include "engine/platform/RegularFile.h"

#include <unistd.h>

#include <limits>

namespace kovra {
namespace {

std::string joined(const std::vector<std::string>& folders) {
    std::string text;
    for (const std::string& folder : folders) {
        text += (text.empty() ? "" : ", ") + folder + "/";
    }
    return text;
}

// Why the file at `folder/name` cannot be read: empty when it can, or when nothing is there.
std::string fileProblem(const std::string& root, const std::string& folder, const std::string& name,
                        bool& found) {
    const std::string relative = folder + "/" + name;
    const OpenedFile file = openBoundedFile(root + relative, std::numeric_limits<std::size_t>::max());
    found = file.outcome != FileReadOutcome::Missing;
    if (file.outcome == FileReadOutcome::Read) {
        ::close(file.fd);
        return file.size == 0 ? relative + " is empty" : std::string();
    }
    return found ? relative + " " + refusalReason(file.outcome, file.error, 0) : std::string();
}

} // namespace

std::string assetFilesProblem(const std::string& root, const std::vector<std::string>& folders,
                              const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        bool found = false;
        for (auto folder = folders.begin(); folder != folders.end() && !found; ++folder) {
            if (std::string problem = fileProblem(root, *folder, name, found); !problem.empty()) {
                return problem;
            }
        }
        if (!found) {
            return name + " is in none of its folders (" + joined(folders) + ")";
        }
    }
    return {};
}

} // namespace kovra
