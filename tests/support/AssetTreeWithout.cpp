// A linked copy of the asset tree with holes.
#include "tests/support/AssetTreeWithout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace kovra::test {

namespace fs = std::filesystem;

// With an empty temporary path nothing is built and root() stays empty. Otherwise folders are
// recreated and each file not named in missing becomes a symbolic link to its source, so a removed
// file is simply never linked.
AssetTreeWithout::AssetTreeWithout(const std::string& source, const std::vector<std::string>& missing) {
    if (_folder.path().empty()) {
        return;
    }
    _root = _folder.path().string() + "/";
    // A folder is visited before its contents, so each link's parent folder exists when the link
    // is made; names are matched by generic_string, with "/" separators.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
        const fs::path relative = fs::relative(entry.path(), source);
        const fs::path target = fs::path(_root) / relative;
        if (entry.is_directory()) {
            fs::create_directories(target);
        } else if (std::find(missing.begin(), missing.end(), relative.generic_string()) == missing.end()) {
            fs::create_symlink(entry.path(), target);
        }
    }
}

} // namespace kovra::test
