// The generated particle lists read back through the engine's particle systems: every list loads
// with its texture, bursts emit on their first frame and end by themselves, hit effects fly toward
// their panels, the laser effects add light, the textures are tintable, and the output is the same
// on every run.
#include "tools/assetgen/ParticleAssets.h"

#include "tests/support/TestConstants.h"
#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/AssetWriter.h"

#include "engine/core/RandomHelper.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "tests/tools/assetgen/GeneratedFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kovra {
namespace {

using assetgen::AssetRootFixture;
using assetgen::AssetWriter;
using assetgen::expectBlockedRootFails;
using assetgen::expectSameFiles;
using assetgen::particleListNames;
using assetgen::writeParticleAssets;

constexpr float kFrame = 1.0f / 60.0f;
constexpr std::uint32_t kSeed = 1234u;
using test::kPi;

std::string listFile(std::string_view name) {
    return std::string(name) + ".plist";
}

// The generated tree in an asset root of the test's own, searched the way the game searches
// "particles/", with a director for the texture cache.
class ParticleAssetsTest : public AssetRootFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AssetRootFixture::SetUp());
        AssetWriter writer(_assets->path());
        ASSERT_TRUE(writeParticleAssets(writer));
        written = writer.written();
        FileUtils::getInstance()->setSearchPaths({"particles"});
        RandomHelper::seedForTesting(kSeed);
    }

    const std::string& root() const { return _assets->path(); }

    ValueMap listOf(std::string_view name) const {
        return FileUtils::getInstance()->getValueMapFromFile(root() + "particles/" + listFile(name));
    }

    // The check on a freshly loaded system of every list, under the list's name.
    void forEachList(const std::function<void(std::string_view, ParticleSystemQuad*)>& check) const {
        for (std::string_view name : particleListNames()) {
            SCOPED_TRACE(name);
            ParticleSystemQuad* system = ParticleSystemQuad::create(listFile(name));
            ASSERT_NE(system, nullptr);
            check(name, system);
        }
    }

    std::vector<std::string> written;
};

// Every list named by the game, and every picture one of them names, in "particles/" and nothing
// else.
TEST_F(ParticleAssetsTest, WritesTheListsAndTheTexturesTheyName) {
    std::set<std::string> expected;
    for (std::string_view name : particleListNames()) {
        expected.insert("particles/" + listFile(name));
        const ValueMap list = listOf(name);
        const auto texture = list.find("textureFileName");
        ASSERT_NE(texture, list.end()) << name;
        expected.insert("particles/" + texture->second.asString());
    }
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), expected);
    EXPECT_EQ(written.size(), expected.size());
}

TEST_F(ParticleAssetsTest, EveryListLoadsWithItsTexture) {
    forEachList([this](std::string_view name, ParticleSystemQuad* system) {
        ASSERT_NE(system->getTexture(), nullptr);
        const std::string textureName = listOf(name).at("textureFileName").asString();
        EXPECT_EQ(system->getTexture(),
                  director->getTextureCache()->getTextureForKey(root() + "particles/" + textureName));
        EXPECT_GE(system->getTexture()->getPixelsWide(), 64);
        EXPECT_GE(system->getTexture()->getPixelsHigh(), 64);
        EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
        EXPECT_EQ(system->getPosition(), Vec2::ZERO);
        EXPECT_EQ(system->getYCoordFlipped(), 1);
    });
}

// Nothing in the game stops these systems: each must end by its duration, and every particle must
// live a while but not long.
TEST_F(ParticleAssetsTest, DurationsAndLivesAreFiniteAndShort) {
    forEachList([](std::string_view, ParticleSystemQuad* system) {
        EXPECT_TRUE(std::isfinite(system->getDuration()));
        EXPECT_GE(system->getDuration(), 0.05f);
        EXPECT_LE(system->getDuration(), 0.2f);
        EXPECT_GT(system->getLife() - system->getLifeVar(), 0.0f);
        EXPECT_LE(system->getLife() + system->getLifeVar(), 1.0f);
        EXPECT_GE(system->getTotalParticles(), 1);
        EXPECT_LE(system->getTotalParticles(), 500);
    });
}

struct FamilyCase {
    std::string_view stem; // the list, or the stem followed by a panel letter
    bool byLetter;
    int maxParticles;
    float minAngleVariance;
    float maxAngleVariance;
    bool additive;
};

std::vector<std::string> namesOf(const FamilyCase& family) {
    if (!family.byLetter) {
        return {std::string(family.stem)};
    }
    std::vector<std::string> names;
    for (char letter : std::string_view("ABCDEF")) {
        names.push_back(std::string(family.stem) + letter);
    }
    return names;
}

// The kind of burst each effect is: small ones stay small, the shotgun sprays wide, the wire body's
// burst goes everywhere, and laser light adds up.
TEST_F(ParticleAssetsTest, EachFamilyHasItsShapeAndBlending) {
    const std::vector<FamilyCase> cases = {
        {"button", false, 50, 20.0f, 40.0f, false},  {"lazorzWirebody", false, 500, 180.0f, 180.0f, true},
        {"pistols", true, 500, 10.0f, 40.0f, false}, {"paintball", true, 500, 10.0f, 40.0f, false},
        {"shotgun", true, 500, 35.0f, 45.0f, false}, {"lazorz", true, 500, 10.0f, 45.0f, true},
        {"uzi", true, 20, 10.0f, 40.0f, false},
    };
    for (const FamilyCase& row : cases) {
        for (const std::string& name : namesOf(row)) {
            SCOPED_TRACE(name);
            ParticleSystemQuad* system = ParticleSystemQuad::create(listFile(name));
            ASSERT_NE(system, nullptr);
            EXPECT_LE(system->getTotalParticles(), row.maxParticles);
            EXPECT_GE(system->getAngleVar(), row.minAngleVariance);
            EXPECT_LE(system->getAngleVar(), row.maxAngleVariance);
            EXPECT_EQ(system->isBlendAdditive(), row.additive);
            if (!row.additive) {
                EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
                EXPECT_TRUE(system->isOpacityModifyRGB());
            }
        }
    }
}

// Strike bursts are removed once finished: they must not be found empty before they emit.
TEST_F(ParticleAssetsTest, EveryListEmitsInItsFirstFrame) {
    forEachList([](std::string_view, ParticleSystemQuad* system) {
        system->update(kFrame);
        EXPECT_GE(system->getParticleCount(), 1);
    });
}

// An auto-removing system stays while it emits and leaves its parent once its duration and the
// longest life after it are over.
TEST_F(ParticleAssetsTest, EveryListFinishesAfterItsDurationAndLife) {
    forEachList([](std::string_view, ParticleSystemQuad* system) {
        Node* parent = Node::create();
        parent->addChild(system);
        system->setAutoRemoveOnFinish(true);
        const float lastDeath = system->getDuration() + system->getLife() + system->getLifeVar();
        const int emittingFrames = static_cast<int>(system->getDuration() / kFrame);
        const int frames = static_cast<int>(std::ceil(lastDeath / kFrame)) + 3;
        for (int frame = 0; frame < frames; ++frame) {
            system->update(kFrame);
            if (frame < emittingFrames) {
                ASSERT_EQ(system->getParent(), parent) << "removed at frame " << frame;
            }
        }
        EXPECT_EQ(system->getParent(), nullptr);
        EXPECT_EQ(system->getParticleCount(), 0);
    });
}

struct PanelCase {
    char letter;
    float angle; // degrees, 0 = right, 90 = up
};

// Each hit effect flies away from the screen centre toward its panel: the angle is the panel's, and
// the particles really go that way on screen.
TEST_F(ParticleAssetsTest, LettersFlyTowardTheirPanels) {
    const std::vector<PanelCase> panels = {{'A', 135.0f}, {'B', 180.0f}, {'C', 225.0f},
                                           {'D', 45.0f},  {'E', 0.0f},   {'F', 315.0f}};
    for (std::string_view stem : {"pistols", "paintball", "shotgun", "lazorz", "uzi"}) {
        for (const PanelCase& panel : panels) {
            const std::string name = std::string(stem) + panel.letter;
            SCOPED_TRACE(name);
            ParticleSystemQuad* system = ParticleSystemQuad::create(listFile(name));
            ASSERT_NE(system, nullptr);
            EXPECT_FLOAT_EQ(system->getAngle(), panel.angle);
            for (int frame = 0; frame < 6; ++frame) {
                system->update(kFrame);
            }
            Vec2 sum;
            for (int i = 0; i < system->getParticleCount(); ++i) {
                sum.add(system->getParticles()[static_cast<std::size_t>(i)].position);
            }
            const float radians = panel.angle * kPi / 180.0f;
            const Vec2 toward(std::cos(radians), std::sin(radians));
            EXPECT_GT(sum.getNormalized().dot(toward), std::cos(30.0f * kPi / 180.0f));
        }
    }
}

// The game tints the textures, so they are white or grey; their border is clear so that no quad
// edge shows, and their centre region holds a solid shape.
TEST_F(ParticleAssetsTest, TexturesAreGreyShapesWithClearBorders) {
    for (const std::string& path : written) {
        if (!path.ends_with(".png")) {
            continue;
        }
        SCOPED_TRACE(path);
        Image image;
        ASSERT_TRUE(image.initWithImageFile(root() + path));
        ASSERT_TRUE(image.hasAlpha());
        const int width = image.getWidth();
        const int height = image.getHeight();
        ASSERT_EQ(image.getDataLen(), static_cast<ssize_t>(width) * height * 4);
        const unsigned char* data = image.getData();
        int strongest = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* pixel = data + (static_cast<std::size_t>(y) * width + x) * 4;
                ASSERT_EQ(pixel[0], pixel[1]) << x << "," << y;
                ASSERT_EQ(pixel[1], pixel[2]) << x << "," << y;
                if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
                    ASSERT_EQ(pixel[3], 0) << x << "," << y;
                }
                strongest = std::max(strongest, static_cast<int>(pixel[3]));
            }
        }
        EXPECT_GE(strongest, 240);
    }
}

TEST_F(ParticleAssetsTest, GeneratingAgainGivesTheSameBytes) {
    AssetWriter again(root() + "again/");
    ASSERT_TRUE(writeParticleAssets(again));
    ASSERT_EQ(again.written(), written);
    expectSameFiles(written, root(), root() + "again/");
}

TEST_F(ParticleAssetsTest, AnUnwritableRootFailsWithALogLine) {
    expectBlockedRootFails(root(), writeParticleAssets);
}

} // namespace
} // namespace kovra
