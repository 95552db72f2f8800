// The generated asset tree with some files left out: a game whose assets are missing in places,
// without touching the real tree.
#pragma once

#include "tests/support/TemporaryFolder.h"

#include <string>
#include <vector>

namespace kovra::test {

// A temporary tree of symbolic links to every file of the generated tree but the ones named (paths
// relative to the tree, such as "sfx/buttonClick.caf"); removed with the object.
class AssetTreeWithout {
public:
    AssetTreeWithout(const std::string& source, const std::vector<std::string>& missing);
    AssetTreeWithout(const AssetTreeWithout&) = delete;
    AssetTreeWithout& operator=(const AssetTreeWithout&) = delete;

    // Ends in "/".
    const std::string& root() const { return _root; }

private:
    TemporaryFolder _folder{"kovra-assets"};
    std::string _root;
};

} // namespace kovra::test
