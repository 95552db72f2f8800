// The generated asset tree against the generator's table of names: every file and frame the game
// asks for exists where the game's search order finds it, and loads through the engine's readers.
#include "tools/assetgen/AssetManifest.h"

#include "engine/audio/linux/OpenALDevice.h"
#include "engine/audio/linux/SoundFileLoader.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/InstallManifest.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonJson.h"
#include "game/assets/PaintedWordsRecord.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/tools/assetgen/GeneratedFiles.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdlib.h>

namespace kovra::assetgen {
namespace {

namespace fs = std::filesystem;

// The generated tree's root comes from the KOVRA_GENERATED_ASSETS definition, and every path these
// tests check is joined onto it.
const fs::path kRoot = KOVRA_GENERATED_ASSETS;

// The folders the game searches before a resolution folder, in its order.
const std::vector<std::string> kSharedFolders{"json", "common", "Defaults", "music", "sfx", "particles"};

// Copies the generator's resolution folder names into strings so they can be concatenated into
// paths and appended to a search-path vector.
std::vector<std::string> resolutionFolders() {
    return {kResolutionFolders.begin(), kResolutionFolders.end()};
}

// Every file under the folder, as paths relative to it.
std::set<std::string> filesUnder(const fs::path& folder) {
    std::set<std::string> files;
    // A missing folder gives an empty set instead of letting recursive_directory_iterator throw,
    // so callers can compare against it directly.
    if (!fs::is_directory(folder)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Only regular files are collected, so an empty subfolder adds nothing and a folder
        // holding only empty subfolders still counts as empty.
        if (entry.is_regular_file()) {
            // Paths are stored relative to the folder so that sets from different folders compare
            // by name; for example kRoot/hd/s2.png becomes "s2.png" when listing kRoot/hd.
            files.insert(fs::relative(entry.path(), folder).string());
        }
    }
    return files;
}

// Builds the expected list from the generator's tables, with the folder each kind is written to:
// skeleton JSON under json, particle lists under particles, effects as .caf under sfx, music as
// .aifc under music, and, in each resolution folder, the two atlases, the fonts and the images
// marked perResolution. Images without that flag are not checked here.
TEST(GeneratedTreeTest, EveryNamedFileIsWrittenWhereItIsSearched) {
    std::vector<std::string> expected{"common/HelloWorld.png", "common/" + std::string(kPaintedWordsFile)};
    for (const SkeletonFile& file : skeletonFiles()) {
        expected.push_back("json/" + std::string(file.file));
    }
    for (std::string_view name : particleListNames()) {
        expected.push_back("particles/" + std::string(name) + ".plist");
    }
    for (std::string_view name : soundEffectNames()) {
        expected.push_back("sfx/" + std::string(name) + ".caf");
    }
    for (std::string_view name : kMusicNames) {
        expected.push_back("music/" + std::string(name) + ".aifc");
    }
    for (const std::string& folder : resolutionFolders()) {
        for (const char* name : {"s1.atlas", "s2.plist", "s2.png"}) {
            expected.push_back(folder + "/" + name);
        }
        for (std::string_view font : kFontNames) {
            expected.push_back(folder + "/" + std::string(font) + ".fnt");
        }
        for (const ImageFile& image : imageFiles()) {
            if (image.perResolution) {
                expected.push_back(folder + "/" + std::string(image.name));
            }
        }
    }
    // EXPECT rather than ASSERT, so every missing file is reported, each named by its relative
    // path.
    for (const std::string& path : expected) {
        EXPECT_TRUE(fs::is_regular_file(kRoot / path)) << path;
    }
    // Each folder meant to stay empty must exist and hold no regular files.
    for (std::string_view folder : kEmptyFolders) {
        EXPECT_TRUE(fs::is_directory(kRoot / folder)) << folder;
        EXPECT_TRUE(filesUnder(kRoot / folder).empty()) << folder;
    }
}

TEST(GeneratedTreeTest, NoNameIsFoundInTwoSearchFolders) {
    // A file in an earlier folder hides the later one; a resolution folder's files must not be
    // shadowed by the shared folders, and nothing but the list of the files may sit at the root.
    std::map<std::string, std::vector<std::string>> foldersOfName;
    // Folders are visited in search order, so each name's vector lists its folders in the order
    // the game would try them.
    for (const std::string& folder : kSharedFolders) {
        for (const std::string& name : filesUnder(kRoot / folder)) {
            foldersOfName[name].push_back(folder);
        }
    }
    for (const auto& [name, folders] : foldersOfName) {
        // A name held by two shared folders fails, because only the copy in the earlier folder
        // would ever be loaded.
        EXPECT_EQ(folders.size(), 1u) << name << " is in " << testing::PrintToString(folders);
    }
    // searchResolution appends the resolution folder after the shared ones, so any of its names
    // also present in a shared folder would be served from the shared folder instead.
    for (const std::string& folder : resolutionFolders()) {
        for (const std::string& name : filesUnder(kRoot / folder)) {
            EXPECT_EQ(foldersOfName.count(name), 0u) << folder << "/" << name << " is shadowed";
        }
    }
    // Only the top level is walked here: apart from the install list, every entry at the root must
    // be a folder.
    for (const auto& entry : fs::directory_iterator(kRoot)) {
        EXPECT_TRUE(entry.is_directory() || entry.path().filename() == InstallManifest::kFileName)
            << entry.path();
    }
}

// The install's list names every file of the tree with the size and checksum of the bytes there.
TEST(GeneratedTreeTest, TheInstallsListNamesEveryFileAsItWasWritten) {
    std::string error;
    // The root is passed as a string ending in a slash; on failure the reader fills error, which
    // is printed by the ASSERT.
    const std::optional<InstallManifest> manifest = InstallManifest::read(kRoot.string() + "/", error);
    ASSERT_TRUE(manifest) << error;
    std::set<std::string> files = filesUnder(kRoot);
    // The list's own file is removed, since it is not expected among its own entries.
    files.erase(std::string(InstallManifest::kFileName));
    std::set<std::string> listed;
    for (const auto& [path, entry] : manifest->entries()) {
        listed.insert(path);
        const std::string bytes = fileBytes(kRoot / path);
        // An empty result from mismatch means the size and checksum agree with the bytes on disk;
        // any other string is shown as the failure.
        EXPECT_EQ(manifest->mismatch(path, bytes.data(), bytes.size()), "") << path;
    }
    // Comparing whole sets catches both files that are listed but missing and files that are
    // present but unlisted.
    EXPECT_EQ(listed, files);
}

TEST(GeneratedTreeTest, ResolutionFoldersHoldTheSameNames) {
    // ipadhd serves as the reference; if it were missing its set would be empty, and every
    // non-empty resolution folder would fail against it.
    const std::set<std::string> master = filesUnder(kRoot / "ipadhd");
    for (const std::string& folder : resolutionFolders()) {
        EXPECT_EQ(filesUnder(kRoot / folder), master) << folder;
    }
}

// The engine pointed at the generated tree with the game's search order for one resolution.
class GeneratedTreeReadTest : public test::SceneFixture {
protected:
    void SetUp() override {
        // Any earlier value is kept so TearDown can put it back.
        if (const char* assets = ::getenv("KOVRA_ASSETS")) {
            _previousAssets = assets;
        }
        ::setenv("KOVRA_ASSETS", kRoot.c_str(), 1);
        // Destroyed after the variable is set, so no FileUtils instance built before KOVRA_ASSETS
        // changed survives into this test.
        FileUtils::destroyInstance();
        SceneFixture::SetUp();
    }

    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        SceneFixture::TearDown();
        // Destroying the singleton again keeps this fixture's search paths from carrying over into
        // later tests.
        FileUtils::destroyInstance();
        if (_previousAssets.empty()) {
            ::unsetenv("KOVRA_ASSETS");
        } else {
            ::setenv("KOVRA_ASSETS", _previousAssets.c_str(), 1);
        }
    }

    void searchResolution(const std::string& folder) {
        // Shared folders first and the resolution folder last, the same order the shadowing test
        // above checks.
        std::vector<std::string> paths = kSharedFolders;
        paths.push_back(folder);
        FileUtils::getInstance()->setSearchPaths(paths);
        // Dropping the cache keeps frames loaded from the previous resolution's s2.plist from
        // answering lookups for this one.
        SpriteFrameCache::destroyInstance();
    }

private:
    std::string _previousAssets;
};

TEST_F(GeneratedTreeReadTest, EverySheetFrameLoadsByName) {
    for (const std::string& folder : resolutionFolders()) {
        SCOPED_TRACE(folder);
        searchResolution(folder);
        // ASSERT stops the whole test at the first resolution whose sheet fails to load.
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist"));
        for (std::string_view name : spriteFrameNames()) {
            EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName(std::string(name)), nullptr)
                << name;
        }
    }
}

TEST_F(GeneratedTreeReadTest, ImagesLoadAsSprites) {
    for (const std::string& folder : resolutionFolders()) {
        SCOPED_TRACE(folder);
        searchResolution(folder);
        for (const ImageFile& image : imageFiles()) {
            // The image is found through the search paths, so images without a per-resolution copy
            // must come from a shared folder; a width above zero shows the texture actually
            // decoded.
            Sprite* sprite = Sprite::create(std::string(image.name));
            ASSERT_NE(sprite, nullptr) << image.name;
            EXPECT_GT(sprite->getContentSize().width, 0.0f) << image.name;
        }
    }
}

TEST_F(GeneratedTreeReadTest, FontsLoadIntoLabelsWithTheCoinLetter) {
    for (const std::string& folder : resolutionFolders()) {
        SCOPED_TRACE(folder);
        searchResolution(folder);
        for (std::string_view font : kFontNames) {
            // The label's first letter, the C, must exist and have a glyph with real height in
            // every font.
            Label* label = Label::createWithBMFont(std::string(font) + ".fnt", "C  100");
            ASSERT_NE(label, nullptr) << font;
            Sprite* coin = label->getLetter(0);
            ASSERT_NE(coin, nullptr) << font;
            EXPECT_GT(coin->getContentSize().height, 0.0f) << font;
        }
    }
}

TEST_F(GeneratedTreeReadTest, ParticleListsLoadWithTheirTextures) {
    // Only hd is searched, so any texture the lists name has to be found in hd or in the shared
    // folders.
    searchResolution("hd");
    for (std::string_view name : particleListNames()) {
        ParticleSystemQuad* system = ParticleSystemQuad::create(std::string(name) + ".plist");
        ASSERT_NE(system, nullptr) << name;
        EXPECT_NE(system->getTexture(), nullptr) << name;
        EXPECT_GT(system->getDuration(), 0.0f) << name;
    }
}

TEST_F(GeneratedTreeReadTest, SkeletonsLoadWithTheSharedAtlasAndTheirNames) {
    for (const std::string& folder : resolutionFolders()) {
        SCOPED_TRACE(folder);
        searchResolution(folder);
        // The skeleton reader takes a real path, so s1.atlas is first resolved through the search
        // paths.
        const std::string atlasPath = FileUtils::getInstance()->fullPathForFilename("s1.atlas");
        skAtlas* atlas = skAtlas_createFromFile(atlasPath.c_str(), nullptr);
        ASSERT_NE(atlas, nullptr);
        for (const SkeletonFile& file : skeletonFiles()) {
            SCOPED_TRACE(file.file);
            // A fresh JSON reader is made for each file and disposed after it, while the one atlas
            // is shared by every file of the folder and disposed once at the end.
            skSkeletonJson* json = skSkeletonJson_create(atlas);
            const std::string path = FileUtils::getInstance()->fullPathForFilename(std::string(file.file));
            skSkeletonData* data = skSkeletonJson_readSkeletonDataFile(json, path.c_str());
            ASSERT_NE(data, nullptr) << (json->error != nullptr ? json->error : "");
            for (const std::string& animation : requiredAnimations(file)) {
                EXPECT_NE(skSkeletonData_findAnimation(data, animation.c_str()), nullptr) << animation;
            }
            for (std::string_view bone : requiredBones(file)) {
                EXPECT_NE(skSkeletonData_findBone(data, std::string(bone).c_str()), nullptr) << bone;
            }
            for (std::string_view slot : requiredSlots(file)) {
                EXPECT_NE(skSkeletonData_findSlot(data, std::string(slot).c_str()), nullptr) << slot;
            }
            skSkeletonData_dispose(data);
            skSkeletonJson_dispose(json);
        }
        skAtlas_dispose(atlas);
    }
}

TEST(GeneratedTreeSoundTest, EverySoundFillsAnOpenALBufferAndPlays) {
    // A loopback device renders into memory, so the test needs no sound card; the files are opened
    // by direct path, not through search paths.
    const auto device = OpenALDevice::openLoopback();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->makeCurrent());
    std::vector<std::string> paths;
    for (std::string_view name : soundEffectNames()) {
        paths.push_back((kRoot / "sfx" / (std::string(name) + ".caf")).string());
    }
    for (std::string_view name : kMusicNames) {
        paths.push_back((kRoot / "music" / (std::string(name) + ".aifc")).string());
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::optional<KAAudioData> data = KAGetOpenALAudioData(path);
        ASSERT_TRUE(data.has_value());
        ALuint buffer = 0;
        ALuint source = 0;
        alGenBuffers(1, &buffer);
        // Format and frequency come from the decoded file, so mono, stereo and any sample rate all
        // go through the same call.
        alBufferData(buffer, data->format, data->bytes.data(), static_cast<ALsizei>(data->bytes.size()),
                     data->frequency);
        ASSERT_EQ(alGetError(), AL_NO_ERROR);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcePlay(source);
        float energy = 0.0f;
        // Sums the squares of the rendered samples: silence leaves zero, and any non-zero sample
        // makes the total positive.
        for (float sample : device->render(4410)) {
            energy += sample * sample;
        }
        EXPECT_GT(energy, 0.0f);
        // Stopping and deleting per file means each sound is rendered alone.
        alSourceStop(source);
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
    }
}

} // namespace
} // namespace kovra::assetgen
