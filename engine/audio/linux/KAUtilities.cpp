// The audio path helper: relative names are looked up under the asset root.
#include "engine/audio/linux/KAUtilities.h"

#include "engine/platform/FileUtilsLinux.h"

#include <sys/stat.h>

namespace kovra {
namespace {

// Empty when the platform's file utilities are not the Linux ones, so relative paths then come
// back unchanged.
std::string assetRoot() {
    const auto* files = dynamic_cast<const FileUtilsLinux*>(FileUtils::getInstance());
    return files != nullptr ? files->getAssetRoot() : std::string();
}

// stat follows links; a folder, a FIFO or a missing path is not a regular file.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string KAUtilities::fullPathFromRelativePath(const std::string& relPath) {
    if (!relPath.empty() && relPath.front() == '/') {
        return relPath;
    }
    const std::string root = assetRoot();
    if (root.empty()) {
        return relPath;
    }
    // The root and the name are joined as they are, with no separator added.
    const std::string candidate = root + relPath;
    return isRegularFile(candidate) ? candidate : relPath;
}

} // namespace kovra
