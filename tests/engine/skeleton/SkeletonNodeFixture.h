// A director over the shared headless surface with a 2D projection, and an asset folder of the test's
// own holding a small atlas, for the tests of the skeleton nodes.
#pragma once

#include "engine/platform/FileUtils.h"
#include "engine/platform/ImageWriter.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovra::test {

// "figure.atlas" over "figure.png" (32 × 16): the region "red" is its left half, opaque red, and
// "green" its right half, opaque green.
const char* const kFigureAtlas = "figure.png\n"
                                 "size: 32,16\n"
                                 "format: RGBA8888\n"
                                 "filter: Nearest,Nearest\n"
                                 "repeat: none\n"
                                 "red\n"
                                 "  rotate: false\n"
                                 "  xy: 0, 0\n"
                                 "  size: 16, 16\n"
                                 "  orig: 16, 16\n"
                                 "  offset: 0, 0\n"
                                 "  index: -1\n"
                                 "green\n"
                                 "  rotate: false\n"
                                 "  xy: 16, 0\n"
                                 "  size: 16, 16\n"
                                 "  orig: 16, 16\n"
                                 "  offset: 0, 0\n"
                                 "  index: -1\n";

class SkeletonNodeFixture : public SceneFixture {
protected:
    void SetUp() override {
        _assets.emplace("kovra-skeleton-nodes");
        ASSERT_FALSE(_assets->path().empty());
        ASSERT_NE(FileUtils::getInstance(), nullptr);
        SceneFixture::SetUp();
        director->setProjection(Director::Projection::_2D);
        writePage();
        write("figure.atlas", kFigureAtlas);
    }

    void TearDown() override {
        SceneFixture::TearDown();
        _assets.reset();
    }

    void write(const std::string& name, const std::string& contents) const { _assets->write(name, contents); }
    // The files written so far become the game's own (TempAssetRoot::listInInstall).
    void listInInstall(const std::vector<std::string>& names) const { _assets->listInInstall(names); }
    void remove(const std::string& name) const { std::filesystem::remove(_assets->fullPath(name)); }
    const std::string& assetRoot() const { return _assets->path(); }

private:
    void writePage() const {
        std::vector<unsigned char> pixels;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool red = x < 16;
                pixels.insert(pixels.end(), {static_cast<unsigned char>(red ? 255 : 0),
                                             static_cast<unsigned char>(red ? 0 : 255), 0, 255});
            }
        }
        const std::vector<unsigned char> png = encodePng(pixels.data(), 32, 16, 4);
        write("figure.png", std::string(png.begin(), png.end()));
    }

    std::optional<TempAssetRoot> _assets;
};

} // namespace kovra::test
