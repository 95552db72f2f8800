// SpriteFrameCache over sheets written by the test into an asset root: the four formats, aliases,
// texture paths, sheets loaded once, and sheets, textures and frames that are missing.
#include "engine/scene/SpriteFrameCache.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/ImageWriter.h"
#include "engine/platform/PropertyList.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/BinaryPlist.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kovra {
namespace {

namespace fs = std::filesystem;

// A format no sheet uses, telling sheetOf to leave the metadata out.
constexpr int kNoMetadata = -1;

// A sheet dictionary; kNoMetadata leaves "metadata" out.
ValueMap sheetOf(int format, ValueMap frames, const std::string& textureFileName = "") {
    // The texture name is written only when given, so an empty one makes the cache derive the
    // texture from the sheet's own name.
    ValueMap sheet;
    sheet["frames"] = Value(std::move(frames));
    if (format != kNoMetadata) {
        ValueMap metadata;
        metadata["format"] = Value(format);
        if (!textureFileName.empty()) {
            metadata["textureFileName"] = Value(textureFileName);
        }
        sheet["metadata"] = Value(std::move(metadata));
    }
    return sheet;
}

// The rect is a string in the "{{x,y},{w,h}}" form; the zero offset and 8 × 8 source size fit
// formats 1 and 2, which read the same keys.
ValueMap format1Frame(const char* rect) {
    ValueMap frame;
    frame["frame"] = Value(rect);
    frame["offset"] = Value("{0,0}");
    frame["sourceSize"] = Value("{8,8}");
    return frame;
}

// The director over the shared surface, an asset root in KOVRA_ASSETS, and a fresh frame cache.
class SpriteFrameCacheTest : public test::SceneFixture {
protected:
    void SetUp() override {
        // The asset root is made and FileUtils checked before the fixture's own setup. The cache
        // is fetched last, and TearDown destroys it, so every test starts from an empty cache.
        _assets.emplace("kovra-sheets");
        ASSERT_FALSE(_assets->path().empty());
        ASSERT_NE(FileUtils::getInstance(), nullptr);
        SceneFixture::SetUp();
        cache = SpriteFrameCache::getInstance();
    }

    void TearDown() override {
        // The content scale is reset because the format test changes it, and the asset root goes
        // last, after everything that may read from it.
        SpriteFrameCache::destroyInstance();
        director->setContentScaleFactor(1.0f);
        SceneFixture::TearDown();
        _assets.reset();
    }

    void write(const std::string& relative, const std::string& contents) const {
        _assets->write(relative, contents);
    }

    void writeSheet(const std::string& relative, const ValueMap& sheet) const {
        write(relative, writePropertyList(sheet));
    }

    // An 8 × 8 opaque grey page.
    void writePage(const std::string& relative) const {
        // 8 × 8 pixels of four channels give 256 bytes, each 0xC0, encoded as PNG.
        const std::vector<unsigned char> pixels(8 * 8 * 4, 0xC0);
        const std::vector<unsigned char> png = encodePng(pixels.data(), 8, 8, 4);
        write(relative, std::string(png.begin(), png.end()));
    }

    void remove(const std::string& relative) const {
        // FileUtils' cached entries are purged too, so a later lookup cannot rely on a remembered
        // path for the deleted file.
        fs::remove(_assets->fullPath(relative));
        FileUtils::getInstance()->purgeCachedEntries();
    }

    Texture2D* textureFor(const std::string& relative) const {
        // Textures are keyed by their path relative to the asset root, so a test can fetch the one
        // a frame should share.
        return director->getTextureCache()->getTextureForKey(relative);
    }

    SpriteFrameCache* cache = nullptr;

private:
    // Optional so that SetUp can make the root at a chosen point and TearDown can delete it after
    // the fixture.
    std::optional<test::TempAssetRoot> _assets;
};

// ---- Formats ----

struct FormatCase {
    const char* name;
    int format;
    ValueMap frame;
    float scale; // the director's content scale factor
    // Pixels as the sheet gives them; rect is the same in points, divided by the scale.
    Rect rectInPixels;
    Rect rect;
    bool rotated;
    Vec2 offset;
    Size originalSize;
};

TEST_F(SpriteFrameCacheTest, EachFormatBuildsItsFrames) {
    ValueMap format0;
    format0["x"] = Value(2);
    format0["y"] = Value(4.5);
    format0["width"] = Value(10);
    format0["height"] = Value(20);
    format0["offsetX"] = Value(1.5);
    format0["offsetY"] = Value(-2);
    format0["originalWidth"] = Value(-40);
    format0["originalHeight"] = Value(30);

    ValueMap format1 = format1Frame("{{1,2},{3,4}}");
    format1["offset"] = Value("{5,-6}");
    format1["sourceSize"] = Value("{7,8}");
    format1["rotated"] = Value(true);

    ValueMap format2 = format1;
    ValueMap format2Upright = format1;
    format2Upright["rotated"] = Value(false);

    ValueMap format3;
    format3["spriteSize"] = Value("{8,9}");
    format3["spriteOffset"] = Value("{1,2}");
    format3["spriteSourceSize"] = Value("{12,13}");
    format3["textureRect"] = Value("{{5,6},{99,99}}");
    format3["textureRotated"] = Value(true);

    ValueMap halved = format1Frame("{{0,0},{100,50}}");
    halved["offset"] = Value("{4,-2}");
    halved["sourceSize"] = Value("{120,60}");

    // Format 0 keeps x, y, width and height as read but drops the sign of originalWidth, so -40
    // gives 40. Format 1 ignores rotated. Format 3 takes its size from spriteSize (8 × 9) and
    // ignores the 99 × 99 in textureRect. At scale 2 only the pixel rect stays as read: 100 × 50
    // gives 50 × 25 points, offset (4, -2) gives (2, -1), and source size 120 × 60 gives 60 × 30.
    const std::vector<FormatCase> cases = {
        {"format 0, sign of the original size dropped", 0, format0, 1.0f, Rect(2, 4.5f, 10, 20),
         Rect(2, 4.5f, 10, 20), false, Vec2(1.5f, -2), Size(40, 30)},
        {"no metadata reads as format 0", kNoMetadata, format0, 1.0f, Rect(2, 4.5f, 10, 20),
         Rect(2, 4.5f, 10, 20), false, Vec2(1.5f, -2), Size(40, 30)},
        {"format 0 with every key missing", 0, ValueMap(), 1.0f, Rect(), Rect(), false, Vec2(), Size()},
        {"format 1 is never rotated", 1, format1, 1.0f, Rect(1, 2, 3, 4), Rect(1, 2, 3, 4), false,
         Vec2(5, -6), Size(7, 8)},
        {"format 2 rotated", 2, format2, 1.0f, Rect(1, 2, 3, 4), Rect(1, 2, 3, 4), true, Vec2(5, -6),
         Size(7, 8)},
        {"format 2 upright", 2, format2Upright, 1.0f, Rect(1, 2, 3, 4), Rect(1, 2, 3, 4), false, Vec2(5, -6),
         Size(7, 8)},
        {"format 3 takes the size of spriteSize", 3, format3, 1.0f, Rect(5, 6, 8, 9), Rect(5, 6, 8, 9), true,
         Vec2(1, 2), Size(12, 13)},
        {"points at content scale 2", 1, halved, 2.0f, Rect(0, 0, 100, 50), Rect(0, 0, 50, 25), false,
         Vec2(2, -1), Size(60, 30)},
    };
    // One page serves the rows that name it. Each row gets its own sheet and frame names from
    // sheetNumber, so frames loaded by earlier rows never answer for later ones.
    writePage("page.png");
    int sheetNumber = 0;
    for (const FormatCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row sets its own scale; TearDown returns it to 1.
        director->setContentScaleFactor(row.scale);
        const std::string sheetName = "sheet" + std::to_string(sheetNumber) + ".plist";
        const std::string frameName = "frame" + std::to_string(sheetNumber++) + ".png";
        ValueMap frames;
        frames[frameName] = Value(row.frame);
        writeSheet(sheetName, sheetOf(row.format, frames, row.format == kNoMetadata ? "" : "page.png"));
        if (row.format == kNoMetadata) {
            // With no texture name the page is derived from the sheet's name: "sheet1.plist" minus
            // its six-character ".plist" plus ".png" gives "sheet1.png".
            writePage(sheetName.substr(0, sheetName.size() - 6) + ".png");
        }
        ASSERT_TRUE(cache->addSpriteFramesWithFile(sheetName));

        SpriteFrame* frame = cache->getSpriteFrameByName(frameName);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getRectInPixels(), row.rectInPixels);
        EXPECT_EQ(frame->getRect(), row.rect);
        EXPECT_EQ(frame->isRotated(), row.rotated);
        EXPECT_EQ(frame->getOffset(), row.offset);
        EXPECT_EQ(frame->getOriginalSize(), row.originalSize);
        EXPECT_NE(frame->getTexture(), nullptr);
    }
}

// The platform's reader reads both forms of property list: a sheet saved in the binary one loads.
TEST_F(SpriteFrameCacheTest, ASheetSavedAsABinaryPropertyListLoads) {
    ValueMap frames;
    frames["a.png"] = Value(format1Frame("{{2,0},{4,8}}"));
    // The sheet is written in binary form; its metadata names no texture, so the page is found
    // from the sheet's name as binary.png.
    write("binary.plist", test::binaryPropertyList(Value(sheetOf(2, frames))));
    writePage("binary.png");
    EXPECT_TRUE(cache->addSpriteFramesWithFile("binary.plist"));
    const SpriteFrame* frame = cache->getSpriteFrameByName("a.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getRectInPixels(), Rect(2, 0, 4, 8));
}

TEST_F(SpriteFrameCacheTest, AliasesFindTheirFrame) {
    ValueMap frame;
    frame["textureRect"] = Value("{{0,0},{4,4}}");
    frame["spriteSize"] = Value("{4,4}");
    // Each alias resolves to the very same frame object, not a copy.
    frame["aliases"] = Value(ValueVector{Value("a"), Value("b")});
    ValueMap frames;
    frames["own.png"] = Value(frame);
    writePage("page.png");
    writeSheet("aliased.plist", sheetOf(3, frames, "page.png"));
    ASSERT_TRUE(cache->addSpriteFramesWithFile("aliased.plist"));

    SpriteFrame* own = cache->getSpriteFrameByName("own.png");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("a"), own);
    EXPECT_EQ(cache->getSpriteFrameByName("b"), own);
}

TEST_F(SpriteFrameCacheTest, TheFirstSheetKeepsANameBothDefine) {
    ValueMap first;
    first["shared.png"] = Value(format1Frame("{{0,0},{2,2}}"));
    ValueMap second;
    // The second sheet's shared.png, at (4, 4), is dropped; its other frame is still added and the
    // call still succeeds.
    second["shared.png"] = Value(format1Frame("{{4,4},{3,3}}"));
    second["only.png"] = Value(format1Frame("{{1,1},{1,1}}"));
    writePage("page.png");
    writeSheet("first.plist", sheetOf(1, first, "page.png"));
    writeSheet("second.plist", sheetOf(1, second, "page.png"));

    ASSERT_TRUE(cache->addSpriteFramesWithFile("first.plist"));
    ASSERT_TRUE(cache->addSpriteFramesWithFile("second.plist"));
    EXPECT_EQ(cache->getSpriteFrameByName("shared.png")->getRectInPixels(), Rect(0, 0, 2, 2));
    EXPECT_NE(cache->getSpriteFrameByName("only.png"), nullptr);
}

// The second call must not read the file: it is gone by then.
TEST_F(SpriteFrameCacheTest, ASheetIsReadOnce) {
    ValueMap frames;
    frames["once.png"] = Value(format1Frame("{{0,0},{2,2}}"));
    writePage("page.png");
    writeSheet("once.plist", sheetOf(1, frames, "page.png"));
    ASSERT_TRUE(cache->addSpriteFramesWithFile("once.plist"));
    // With the file gone, only the record of the sheet can make the next call succeed without a
    // log line.
    remove("once.plist");

    test::LogCapture capture;
    EXPECT_TRUE(cache->addSpriteFramesWithFile("once.plist"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("once.plist"));
    EXPECT_TRUE(capture.lines().empty());
}

struct TexturePathCase {
    const char* name;
    std::string sheet;
    std::string textureFileName;
    std::string texture; // relative to the asset root
};

TEST_F(SpriteFrameCacheTest, TheTextureIsFoundBesideTheSheet) {
    // "v1.2/sheet" has no extension, so ".png" is appended rather than replacing text at the
    // folder's dot. A named texture is resolved from the sheet's folder, giving ui/pages/page.png.
    const std::vector<TexturePathCase> cases = {
        {"derived from the sheet's name", "ui/buttons.plist", "", "ui/buttons.png"},
        {"a dot in a folder name, none in the file name", "v1.2/sheet", "", "v1.2/sheet.png"},
        {"named in the metadata, relative to the sheet", "ui/named.plist", "pages/page.png",
         "ui/pages/page.png"},
    };
    for (const TexturePathCase& row : cases) {
        SCOPED_TRACE(row.name);
        ValueMap frames;
        // Frame names carry the sheet path, so rows never collide in the one shared cache.
        frames[row.sheet + ".frame"] = Value(format1Frame("{{0,0},{2,2}}"));
        // A named texture needs metadata, so format 1 is used; otherwise the metadata is left out
        // and the page is derived from the sheet's name.
        const int format = row.textureFileName.empty() ? kNoMetadata : 1;
        writeSheet(row.sheet, sheetOf(format, frames, row.textureFileName));
        writePage(row.texture);
        ASSERT_TRUE(cache->addSpriteFramesWithFile(row.sheet));

        Texture2D* expected = textureFor(row.texture);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(cache->getSpriteFrameByName(row.sheet + ".frame")->getTexture(), expected);
    }
}

// ---- What is missing or refused ----

struct SheetFaultCase {
    const char* name;
    std::string sheet;
    std::function<void()> breakIt; // writes the broken files
    std::function<void()> mendIt;  // then makes the sheet loadable
    // The text the single log line must contain: the missing file, or "format 7".
    std::string namedInLog;
};

// Each failure is logged once under the name of what is missing, leaves the sheet unrecorded and
// adds no frame; once mended, the same call loads it.
TEST_F(SpriteFrameCacheTest, ASheetThatFailsIsNotRememberedAndCanBeRetried) {
    ValueMap frames;
    frames["retry.png"] = Value(format1Frame("{{0,0},{2,2}}"));
    const ValueMap good = sheetOf(1, frames, "page.png");
    ValueMap format7 = good;
    // asValueMap reaches the metadata inside the copy, so only format7's format becomes 7 while
    // good keeps 1.
    format7["metadata"].asValueMap()["format"] = Value(7);
    writePage("page.png");
    // The missing sheet needs nothing broken and is mended by writing the good sheet, while the
    // missing texture is mended by writing only the page.
    const std::vector<SheetFaultCase> cases = {
        {"the sheet is missing", "missing.plist", [] {}, [&] { writeSheet("missing.plist", good); },
         "missing.plist"},
        {"the sheet has no frames", "empty.plist",
         [&] { writeSheet("empty.plist", sheetOf(1, ValueMap(), "page.png")); },
         [&] { writeSheet("empty.plist", good); }, "empty.plist"},
        {"the sheet is not a property list", "garbage.plist", [&] { write("garbage.plist", "not a plist"); },
         [&] { writeSheet("garbage.plist", good); }, "garbage.plist"},
        {"the texture is missing", "nopage.plist",
         [&] { writeSheet("nopage.plist", sheetOf(1, frames, "absent.png")); },
         [&] { writePage("absent.png"); }, "absent.png"},
        {"the format is unknown", "format7.plist", [&] { writeSheet("format7.plist", format7); },
         [&] { writeSheet("format7.plist", good); }, "format 7"},
    };
    for (const SheetFaultCase& row : cases) {
        SCOPED_TRACE(row.name);
        row.breakIt();
        {
            // The capture covers only the failing call, so logs from mending or loading are not
            // counted.
            test::LogCapture capture;
            EXPECT_FALSE(cache->addSpriteFramesWithFile(row.sheet));
            EXPECT_EQ(capture.count(row.namedInLog), 1);
        }
        EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded(row.sheet));
        // retry.png appears in every row, so a partly loaded sheet would show here.
        EXPECT_EQ(cache->getSpriteFrameByName("retry.png"), nullptr);

        row.mendIt();
        EXPECT_TRUE(cache->addSpriteFramesWithFile(row.sheet));
        EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(row.sheet));
        EXPECT_NE(cache->getSpriteFrameByName("retry.png"), nullptr);
        // The cache is rebuilt for the next row; otherwise retry.png from this row would answer
        // the next row's check that it is absent.
        SpriteFrameCache::destroyInstance();
        cache = SpriteFrameCache::getInstance();
    }
}

TEST_F(SpriteFrameCacheTest, ATextureNameLeavingTheSheetsFolderIsRefused) {
    writePage("page.png");
    writePage("ui/page.png");
    // The parent folder, a path that climbs out through pages/.., and an absolute path are all
    // refused, though page.png exists at the asset root for the first two to reach.
    for (const char* textureFileName : {"../page.png", "pages/../../page.png", "/etc/page.png"}) {
        SCOPED_TRACE(textureFileName);
        ValueMap frames;
        frames["outside.png"] = Value(format1Frame("{{0,0},{2,2}}"));
        writeSheet("ui/outside.plist", sheetOf(1, frames, textureFileName));
        test::LogCapture capture;
        EXPECT_FALSE(cache->addSpriteFramesWithFile("ui/outside.plist"));
        EXPECT_EQ(capture.count(textureFileName), 1);
        EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("ui/outside.plist"));
    }
}

TEST_F(SpriteFrameCacheTest, AMissingFrameNameIsLoggedOnceAndGivesNull) {
    test::LogCapture capture;
    EXPECT_EQ(cache->getSpriteFrameByName("nowhere.png"), nullptr);
    // createWithSpriteFrameName gives null for an unknown name. With two lines in all, each name
    // is logged once and the sprite adds no line of its own.
    EXPECT_EQ(Sprite::createWithSpriteFrameName("nowhere either.png"), nullptr);
    EXPECT_EQ(capture.count("nowhere.png"), 1);
    EXPECT_EQ(capture.count("nowhere either.png"), 1);
    EXPECT_EQ(capture.lines().size(), 2u);
}

// ---- Frames ----

TEST_F(SpriteFrameCacheTest, AFrameLoadsItsTextureFileOnDemandAndClonesWhole) {
    writePage("lazy.png");
    auto* frame = new SpriteFrame();
    // The frame takes a file name rather than a texture; getTexture returns the texture cached
    // under lazy.png.
    frame->initWithTextureFilename("lazy.png", Rect(1, 2, 3, 4), true, Vec2(5, 6), Size(7, 8));
    Texture2D* loaded = frame->getTexture();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded, textureFor("lazy.png"));

    // The clone keeps the file name and every pixel value, and shares the texture rather than
    // loading another.
    SpriteFrame* copy = frame->clone();
    EXPECT_EQ(copy->getTextureFilename(), "lazy.png");
    EXPECT_EQ(copy->getRectInPixels(), Rect(1, 2, 3, 4));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_EQ(copy->getOffsetInPixels(), Vec2(5, 6));
    EXPECT_EQ(copy->getOriginalSizeInPixels(), Size(7, 8));
    EXPECT_EQ(copy->getTexture(), frame->getTexture());
    // The frame was made with new, so its one reference is dropped here.
    frame->release();
}

} // namespace
} // namespace kovra
