// A folder of its own for a test, removed with the object.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kovra::test {

class TemporaryFolder {
public:
    // Under the system's temporary folder, named by the prefix and a unique ending.
    explicit TemporaryFolder(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "no temporary folder could be made";
            return;
        }
        _path = pattern;
    }
    ~TemporaryFolder() {
        if (!_path.empty()) {
            std::filesystem::remove_all(_path);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Without a trailing "/"; empty when the folder could not be made.
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

} // namespace kovra::test
