// Generated files read back: their bytes, the check that two runs wrote the same ones, the check
// that an unwritable root fails loudly, and a fixture giving each test an asset root of its own.
#pragma once

#include "tools/assetgen/AssetWriter.h"

#include "engine/scene/SpriteFrameCache.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kovra::assetgen {

// Empty when the file cannot be read.
inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of the list (paths relative to the roots) is under both roots, not empty and with the
// same bytes.
inline void expectSameFiles(const std::vector<std::string>& paths, const std::filesystem::path& first,
                            const std::filesystem::path& second) {
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string bytes = fileBytes(first / path);
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(fileBytes(second / path), bytes);
    }
}

// A file standing where the root folder should be: writing fails, with a log line naming the path.
inline void expectBlockedRootFails(const std::string& parent, bool (*write)(AssetWriter&)) {
    const std::string blocked = parent + "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    test::LogCapture capture;
    AssetWriter writer(blocked + "/");
    EXPECT_FALSE(write(writer));
    EXPECT_GE(capture.count("blocked"), 1);
}

// Each test writes into an asset root of its own, with a director for the texture cache; the sprite
// frames it loaded are forgotten afterwards.
class AssetRootFixture : public test::SceneFixture {
protected:
    void SetUp() override {
        _assets.emplace("kovra-assetgen-files");
        ASSERT_FALSE(_assets->path().empty());
        SceneFixture::SetUp();
    }

    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        SceneFixture::TearDown();
        _assets.reset();
    }

    std::optional<test::TempAssetRoot> _assets;
};

} // namespace kovra::assetgen
