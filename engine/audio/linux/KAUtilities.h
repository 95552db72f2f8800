// KAUtilities: the audio classes' path helper.
#pragma once

#include <string>

namespace kovra {

class KAUtilities {
public:
    // An absolute path as it is; otherwise the path under the asset root when a file is there, else
    // the input unchanged.
    static std::string fullPathFromRelativePath(const std::string& relPath);
};

} // namespace kovra
