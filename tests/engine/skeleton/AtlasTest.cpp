// skAtlas and skAtlasAttachmentLoader: pages, regions, the quirks of the value lines, malformed
// text, reads bounded by the text's length, files, and attachments made from regions. Page
// textures come from a fake hook that needs no GL.
#include "engine/skeleton/Atlas.h"

#include "engine/core/Configuration.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/platform/ImageWriter.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/skeleton/AtlasAttachmentLoader.h"
#include "engine/skeleton/BoundingBoxAttachment.h"
#include "engine/skeleton/MeshAttachment.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/SkeletonEngineHooks.h"
#include "engine/skeleton/SkinnedMeshAttachment.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Tests for the atlas text parser and the attachment loader built on it. Most tests install
// FakeTextures, so page loads are recorded and sized 256×128 with no GL, and one test instead uses
// the engine's own hook and texture cache. Text is parsed through parseExact, and AtlasHandle's
// deleter disposes the atlas, which calls the dispose hook once per page so held() can confirm
// every texture taken was given back. The loader fixture builds one atlas from kAtlasText per
// test, then asks the loader for attachments by type and region name, checking the copied region
// fields or the two error strings.
constexpr int kTextureWidth = 256;
constexpr int kTextureHeight = 128;

// Installs a texture hook that gives every page a 256×128 token and counts what is held; a path
// containing "missing" fails to load.
class FakeTextures {
public:
    // The hooks are swapped in the initializer so _previous holds whatever was installed before,
    // and the shared counters are reset so each instance starts from zero.
    FakeTextures() : _previous(setSkeletonTextureHooks({create, dispose})) {
        s_held = 0;
        s_paths.clear();
    }
    // Restoring the earlier hooks matters because a test that installs no FakeTextures, such as
    // EngineTexturesComeFromTheTextureCache, must get the hook that was there before.
    ~FakeTextures() { setSkeletonTextureHooks(_previous); }
    FakeTextures(const FakeTextures&) = delete;
    FakeTextures& operator=(const FakeTextures&) = delete;

    static int held() { return s_held; }
    static const std::vector<std::string>& paths() { return s_paths; }

private:
    // The path is recorded before the "missing" check, so failed loads still show in paths(); a
    // failed page keeps no rendererObject, and the parser then returns null, as the "texture
    // missing" cases expect.
    static void create(skAtlasPage* page, const char* path) {
        s_paths.emplace_back(path);
        if (std::strstr(path, "missing")) {
            return;
        }
        // The address of s_held is only a token that dispose checks; the width and height set next
        // are what the parser uses for u and v, even over a page's size line.
        page->rendererObject = &s_held;
        page->width = kTextureWidth;
        page->height = kTextureHeight;
        ++s_held;
    }
    // A dispose on a page this hook never filled would fail the check and drive held below zero,
    // so the missing-texture cases also show that pages that failed to load are not disposed.
    static void dispose(skAtlasPage* page) {
        EXPECT_EQ(page->rendererObject, &s_held);
        --s_held;
    }

    // These statics are shared by every instance, so two FakeTextures alive at once would reset
    // and count the same values; the tests create them one after another.
    static inline int s_held = 0;
    static inline std::vector<std::string> s_paths;
    // The hooks that were installed before this object, put back by the destructor.
    SkeletonTextureHooks _previous;
};

using AtlasHandle = std::unique_ptr<skAtlas, void (*)(skAtlas*)>;

// The text in a heap block of exactly its length, without a terminator, so that AddressSanitizer
// reports any read past the end.
AtlasHandle parseExact(const std::string& text, const char* directory = "") {
    // For empty text this is a valid zero-length block; the parser is told the length and never
    // gets a terminator.
    auto bytes = std::make_unique<char[]>(text.size());
    std::memcpy(bytes.get(), text.data(), text.size());
    // The bytes are freed when this returns, yet the tests read page and region names afterwards,
    // so the atlas must hold its own copies of everything it keeps.
    return AtlasHandle(skAtlas_create(bytes.get(), static_cast<int>(text.size()), directory, nullptr),
                       skAtlas_dispose);
}

// Page1 uses "\n" and has a size line; page2 uses "\r\n", has none, and ends with no newline.
// "head" appears on both pages so that lookup order can be checked; arm has splits and pads, leg
// has splits only.
const char* const kAtlasText = "page1.png\n"
                               "size: 64,32\n"
                               "format: RGBA8888\n"
                               "filter: Linear,MipMap\n"
                               "repeat: none\n"
                               "head\n"
                               "  rotate: false\n"
                               "  xy: 2, 4\n"
                               "  size: 10, 20\n"
                               "  orig: 12, 22\n"
                               "  offset: 1, 2\n"
                               "  index: -1\n"
                               "arm\n"
                               "  rotate: true\n"
                               "  xy: 20, 8\n"
                               "  size: 10, 6\n"
                               "  split: 1, 2, 3, 4\n"
                               "  pad: 5, 6, 7, 8\n"
                               "  orig: 10, 6\n"
                               "  offset: 0, 0\n"
                               "  index: 3\n"
                               "\n"
                               "page2.png\r\n"
                               "format: Alpha\r\n"
                               "filter: Nearest,Nearest\r\n"
                               "repeat: xy\r\n"
                               "leg\r\n"
                               "  rotate: false\r\n"
                               "  xy: 0, 0\r\n"
                               "  size: 8, 8\r\n"
                               "  split: 1, 1, 1, 1\r\n"
                               "  orig: 9, 9\r\n"
                               "  offset: 0, 0\r\n"
                               "  index: 0\r\n"
                               "head\r\n"
                               "  rotate: false\r\n"
                               "  xy: 100, 100\r\n"
                               "  size: 1, 1\r\n"
                               "  orig: 1, 1\r\n"
                               "  offset: 0, 0\r\n"
                               "  index: 7";

// A page line set with one replaceable line, then one region.
std::string pageWith(const std::string& format, const std::string& filter, const std::string& repeat,
                     const std::string& rotate = "false") {
    // The region lines are indented by one space, not two, so how deep a line is indented does not
    // matter. The leading "p.png\n" is six characters, which is why substr(6) is used elsewhere to
    // swap in other page lines.
    return "p.png\nformat: " + format + "\nfilter: " + filter + "\nrepeat: " + repeat +
           "\nr\n rotate: " + rotate + "\n xy: 0, 0\n size: 1, 1\n orig: 1, 1\n offset: 0, 0\n index: 0\n";
}

TEST(Atlas, PagesAndRegions) {
    FakeTextures textures;
    // The directory and the page name are joined with '/', as the recorded paths show.
    AtlasHandle atlas = parseExact(kAtlasText, "skeletons");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(FakeTextures::paths(),
              (std::vector<std::string>{"skeletons/page1.png", "skeletons/page2.png"}));

    const skAtlasPage* page1 = atlas->pages;
    ASSERT_NE(page1, nullptr);
    EXPECT_STREQ(page1->name, "page1.png");
    EXPECT_EQ(page1->atlas, atlas.get());
    EXPECT_EQ(page1->format, SK_ATLAS_RGBA8888);
    EXPECT_EQ(page1->minFilter, SK_ATLAS_LINEAR);
    EXPECT_EQ(page1->magFilter, SK_ATLAS_MIPMAP_LINEAR_LINEAR); // "MipMap" begins the last name first
    // "none" gives 0 for both wrap values.
    EXPECT_EQ(page1->uWrap, 0);
    EXPECT_EQ(page1->vWrap, 0);
    // The size line is overridden by the texture's size.
    EXPECT_EQ(page1->width, kTextureWidth);
    EXPECT_EQ(page1->height, kTextureHeight);
    const skAtlasPage* page2 = page1->next;
    ASSERT_NE(page2, nullptr);
    EXPECT_STREQ(page2->name, "page2.png");
    EXPECT_EQ(page2->format, SK_ATLAS_ALPHA);
    EXPECT_EQ(page2->minFilter, SK_ATLAS_NEAREST);
    // "xy" gives uWrap 2 and vWrap 1, the same as "x" in RepeatValues.
    EXPECT_EQ(page2->uWrap, 2);
    EXPECT_EQ(page2->vWrap, 1);
    EXPECT_EQ(page2->next, nullptr);

    const skAtlasRegion* head = atlas->regions;
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->name, "head");
    EXPECT_EQ(head->page, page1);
    EXPECT_EQ(head->rotate, 0);
    EXPECT_EQ(head->x, 2);
    EXPECT_EQ(head->y, 4);
    EXPECT_EQ(head->width, 10);
    EXPECT_EQ(head->height, 20);
    // u and v are x and y over the texture size: 2/256 and 4/128; u2 = (2+10)/256 and v2 =
    // (4+20)/128.
    EXPECT_FLOAT_EQ(head->u, 2.0f / kTextureWidth);
    EXPECT_FLOAT_EQ(head->v, 4.0f / kTextureHeight);
    EXPECT_FLOAT_EQ(head->u2, 12.0f / kTextureWidth);
    EXPECT_FLOAT_EQ(head->v2, 24.0f / kTextureHeight);
    EXPECT_EQ(head->originalWidth, 12);
    EXPECT_EQ(head->originalHeight, 22);
    EXPECT_EQ(head->offsetX, 1);
    EXPECT_EQ(head->offsetY, 2);
    EXPECT_EQ(head->index, -1);
    EXPECT_EQ(head->splits, nullptr);
    EXPECT_EQ(head->pads, nullptr);

    // A rotated region spans its height horizontally and its width vertically.
    const skAtlasRegion* arm = head->next;
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->rotate, 1);
    // With rotation the sizes swap in the sum: u2 = (20+6)/256 = 26/256 and v2 = (8+10)/128 =
    // 18/128.
    EXPECT_FLOAT_EQ(arm->u2, (20.0f + 6.0f) / kTextureWidth);
    EXPECT_FLOAT_EQ(arm->v2, (8.0f + 10.0f) / kTextureHeight);
    ASSERT_NE(arm->splits, nullptr);
    ASSERT_NE(arm->pads, nullptr);
    EXPECT_EQ(std::vector<int>(arm->splits, arm->splits + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<int>(arm->pads, arm->pads + 4), (std::vector<int>{5, 6, 7, 8}));
    // With both splits and pads, orig is the line after the pads and gives 10.
    EXPECT_EQ(arm->originalWidth, 10);
    EXPECT_EQ(arm->index, 3);

    // Splits without pads: the original size comes from the line after the splits.
    const skAtlasRegion* leg = arm->next;
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->page, page2);
    ASSERT_NE(leg->splits, nullptr);
    EXPECT_EQ(leg->pads, nullptr);
    // Both 9s come from leg's orig line, which follows directly after its split line.
    EXPECT_EQ(leg->originalWidth, 9);
    EXPECT_EQ(leg->originalHeight, 9);
    // The last line needs no newline.
    ASSERT_NE(leg->next, nullptr);
    // Index 7 is read from "index: 7", the last characters of the text, with no line ending after
    // them.
    EXPECT_EQ(leg->next->index, 7);

    EXPECT_EQ(skAtlas_findRegion(atlas.get(), "head"), head); // the first of two with that name
    EXPECT_EQ(skAtlas_findRegion(atlas.get(), "leg"), leg);
    EXPECT_EQ(skAtlas_findRegion(atlas.get(), "nose"), nullptr);
    // The lookup is case sensitive: "Head" does not find "head".
    EXPECT_EQ(skAtlas_findRegion(atlas.get(), "Head"), nullptr);

    // Disposing the atlas runs the dispose hook for both pages, which brings the count back to
    // zero.
    atlas.reset();
    EXPECT_EQ(FakeTextures::held(), 0);
}

TEST(Atlas, RepeatValues) {
    FakeTextures textures;
    struct Case {
        const char* value;
        int uWrap;
        int vWrap;
    };
    // The values that "none" begins with, including "" and "no", give 0 and 0; "x" and "xy" give 2
    // and 1, "y" gives 1 and 2, and unlisted words such as "mirror" or "nonesuch" give 2 and 2.
    const Case cases[] = {{"none", 0, 0}, {"", 0, 0},   {"no", 0, 0},     {"x", 2, 1},
                          {"y", 1, 2},    {"xy", 2, 1}, {"mirror", 2, 2}, {"nonesuch", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        AtlasHandle atlas = parseExact(pageWith("RGBA8888", "Linear,Linear", c.value));
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->pages->uWrap, c.uWrap);
        EXPECT_EQ(atlas->pages->vWrap, c.vWrap);
    }
}

// Names are tried from the last down; a name matches when it begins with the value.
TEST(Atlas, FormatAndFilterNames) {
    FakeTextures textures;
    struct Case {
        const char* format;
        const char* filter;
        int formatIndex;
        int minFilter;
        int magFilter;
    };
    // Traces: "RGB" matches RGB565 at 3 but is tried against later names first, so it lands on 6;
    // "" matches every name, so it takes the last one, 6; "Lin" becomes the mag filter 1.
    // "nearest" (wrong case) and "Linearly" (longer than any name) match nothing and give -1.
    const Case cases[] = {
        {"Alpha", "Nearest,Linear", 0, 0, 1},
        {"RGB565", "MipMapNearestNearest,MipMapLinearNearest", 3, 3, 4},
        {"RGB", "MipMap,Lin", 6, 6, 1},
        {"", "", 6, 6, 6}, // an element not given is empty too
        {"Bogus", "nearest,Linearly", -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        AtlasHandle atlas = parseExact(pageWith(c.format, c.filter, "none"));
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->pages->format, c.formatIndex);
        EXPECT_EQ(atlas->pages->minFilter, c.minFilter);
        EXPECT_EQ(atlas->pages->magFilter, c.magFilter);
    }
}

TEST(Atlas, RotateValues) {
    FakeTextures textures;
    struct Case {
        const char* value;
        int rotate;
    };
    // A value that "true" begins with, the empty one included, gives 1; a different case or a
    // longer word gives 0.
    const Case cases[] = {{"true", 1}, {"", 1}, {"t", 1}, {"false", 0}, {"TRUE", 0}, {"truer", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        AtlasHandle atlas = parseExact(pageWith("RGBA8888", "Linear,Linear", "none", c.value));
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->regions->rotate, c.rotate);
    }
}

// A page whose second line has one element takes it as the format; its size is the texture's.
TEST(Atlas, PageWithoutSizeLine) {
    FakeTextures textures;
    // With no region lines after the page, the atlas has a page but no regions; the format comes
    // from the second line because there is no size line.
    AtlasHandle atlas = parseExact("p.png\nformat: RGB888\nfilter: Linear,Linear\nrepeat: none\n");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->pages->format, SK_ATLAS_RGB888);
    EXPECT_EQ(atlas->pages->width, kTextureWidth);
    EXPECT_EQ(atlas->regions, nullptr);
}

// Numbers stop at the end of their element and of the text, and hold to the range of int; the
// texture rectangle is computed without integer overflow.
TEST(Atlas, NumbersAreBounded) {
    FakeTextures textures;
    AtlasHandle atlas = parseExact("p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                                   "r\n rotate: false\n xy: 2147483647, -99999999999\n size: 2147483647, 5\n"
                                   " orig: +7x, 8 9\n offset: -3, 4\n index: 12");
    ASSERT_NE(atlas, nullptr);
    const skAtlasRegion* region = atlas->regions;
    EXPECT_EQ(region->x, INT_MAX);
    // -99999999999 lies below the range of int and is held at INT_MIN, while INT_MAX in x is kept
    // as it is.
    EXPECT_EQ(region->y, INT_MIN);
    // x + width would overflow int as 2×INT_MAX, so u2 is checked against the sum in float,
    // divided by 256.
    EXPECT_FLOAT_EQ(region->u2, (static_cast<float>(INT_MAX) * 2.0f) / kTextureWidth);
    // "+7x" is read as 7, stopping at the 'x', and "8 9" as 8, stopping at the space.
    EXPECT_EQ(region->originalWidth, 7);
    EXPECT_EQ(region->originalHeight, 8);
    EXPECT_EQ(region->offsetX, -3);
    EXPECT_EQ(region->index, 12);
}

// Any malformed line gives null, and every page texture taken so far is released.
TEST(Atlas, MalformedTextGivesNull) {
    const std::string page = "p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    const std::string region =
        "r\n rotate: false\n xy: 0, 0\n size: 1, 1\n orig: 1, 1\n offset: 0, 0\n index: 0\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // The last three cases show that a page name is refused when it is absolute, or when "..",
    // even after a folder such as "a/", climbs above the atlas folder.
    const Case cases[] = {
        {"format line without ':'", "p.png\nformat RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"},
        {"filter line without ':'", "p.png\nformat: RGBA8888\nfilter Linear\nrepeat: none\n"},
        {"repeat line without ':'", "p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat\n"},
        {"page cut short", "p.png\nsize: 1,1\nformat: RGBA8888\n"},
        {"rotate line without ':'", page + "r\n rotate false\n"},
        {"xy with three elements", page + "r\n rotate: false\n xy: 0, 0, 0\n"},
        {"size with one element", page + "r\n rotate: false\n xy: 0, 0\n size: 1\n"},
        {"orig line without ':'", page + "r\n rotate: false\n xy: 0, 0\n size: 1, 1\n orig 1, 1\n"},
        {"region cut short",
         page + "r\n rotate: false\n xy: 0, 0\n size: 1, 1\n orig: 1, 1\n offset: 0, 0\n"},
        {"second page malformed", page + region + "\nq.png\nformat: Alpha\n"},
        {"texture missing", "missing.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"},
        {"texture missing on the second page",
         page + "\nmissing.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"},
        {"absolute page name", "/etc/p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"},
        {"page name leaving the folder", "../p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"},
        {"page name leaving the folder inside",
         "a/../../p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh FakeTextures per case resets the count, so zero afterwards means a page loaded
        // before the failure, as in the two second-page cases, was released again.
        FakeTextures textures;
        EXPECT_EQ(parseExact(c.text), nullptr);
        EXPECT_EQ(FakeTextures::held(), 0);
    }
    FakeTextures textures;
    // Several blank lines between pages are accepted and do not start an empty page in a way that
    // fails.
    EXPECT_NE(parseExact(page + region + "\n\n\n" + page), nullptr); // blank lines alone are fine
    // Empty text is a valid atlas, not an error.
    EXPECT_NE(parseExact(""), nullptr);
    // Null data or a negative length gives null.
    EXPECT_EQ(skAtlas_create(nullptr, 0, "", nullptr), nullptr);
    EXPECT_EQ(skAtlas_create("x", -1, "", nullptr), nullptr);
}

// The page images of a file are looked for beside it; a file that cannot be read gives null.
TEST(Atlas, CreateFromFile) {
    FakeTextures textures;
    std::string folder = (std::filesystem::temp_directory_path() / "kovra-atlas-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of folder's own buffer, so folder names the created directory.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/hero.atlas";
    std::ofstream(path) << pageWith("RGBA8888", "Linear,Linear", "none");
    int marker = 0;
    // The second argument becomes the atlas's rendererObject, as the next check shows.
    skAtlas* atlas = skAtlas_createFromFile(path.c_str(), &marker);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->rendererObject, &marker);
    // The page path is built from the folder the .atlas file is in, not from the working
    // directory.
    EXPECT_EQ(FakeTextures::paths(), std::vector<std::string>{folder + "/p.png"});
    skAtlas_dispose(atlas);
    // The capture starts after the successful load, so the count below sees only the failed open.
    test::LogCapture capture;
    EXPECT_EQ(skAtlas_createFromFile((folder + "/absent.atlas").c_str(), nullptr), nullptr);
    EXPECT_EQ(capture.count("absent.atlas"), 1);
    std::filesystem::remove_all(folder);
}

// The engine's own hook: page textures come from the director's texture cache, which keeps them
// shared, and are held until the atlas goes.
TEST(Atlas, EngineTexturesComeFromTheTextureCache) {
    // The GPU information is gathered into the configuration before any texture is made here.
    Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
    std::string folder = (std::filesystem::temp_directory_path() / "kovra-atlas-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    // 8×4 pixels at 4 bytes each, all 0xFF; the page size checks below expect 8 and 4.
    const std::vector<unsigned char> pixels(8 * 4 * 4, 0xFF);
    const std::vector<unsigned char> png = encodePng(pixels.data(), 8, 4, 4);
    std::ofstream(folder + "/p.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    TextureCache* cache = Director::getInstance()->getTextureCache();
    ASSERT_NE(cache, nullptr);
    {
        const std::string text =
            "p.png\nsize: 64,32\n" + pageWith("RGBA8888", "Linear,Linear", "none").substr(6);
        AtlasHandle first = parseExact(text, folder.c_str());
        AtlasHandle second = parseExact(text, folder.c_str());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        auto* texture = static_cast<Texture2D*>(first->pages->rendererObject);
        ASSERT_NE(texture, nullptr);
        // Both atlases get the same texture because the cache holds it under folder + "/p.png".
        EXPECT_EQ(second->pages->rendererObject, texture);
        EXPECT_EQ(texture, cache->getTextureForKey(folder + "/p.png"));
        EXPECT_EQ(first->pages->width, 8);
        EXPECT_EQ(first->pages->height, 4);
        // u2 = (0+1)/8 from the 8-pixel-wide texture, not from the 64 on the size line.
        EXPECT_FLOAT_EQ(first->regions->u2, 1.0f / 8.0f);
        EXPECT_EQ(texture->getReferenceCount(), 3u); // the cache's and one per page
        second.reset();
        // Disposing one atlas gives back only its own page's reference.
        EXPECT_EQ(texture->getReferenceCount(), 2u);
    }
    // A page image that is missing fails the atlas, with one line naming it.
    test::LogCapture capture;
    const std::string absent = "absent.png\n" + pageWith("RGBA8888", "Linear,Linear", "none").substr(6);
    EXPECT_EQ(parseExact(absent, folder.c_str()), nullptr);
    EXPECT_EQ(capture.count("absent.png"), 1);
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
    std::filesystem::remove_all(folder);
}

// ---- Attachment loader ----------------------------------------------------------------------

class AtlasLoaderTest : public ::testing::Test {
protected:
    // _textures is a member and is constructed before SetUp runs, so the atlas here is parsed with
    // the fake hook and page1 is 256×128.
    void SetUp() override {
        _atlas = parseExact(kAtlasText);
        ASSERT_NE(_atlas, nullptr);
        // The loader keeps a pointer to the atlas, so TearDown disposes it before the _atlas
        // member is destroyed.
        _loader = skAtlasAttachmentLoader_create(_atlas.get());
    }
    void TearDown() override { skAttachmentLoader_dispose(&_loader->super); }

    skAttachment* make(skAttachmentType type, const char* path) {
        // The skin argument is null and every attachment is named "name"; the path is the region
        // name that is looked up.
        return skAttachmentLoader_newAttachment(&_loader->super, nullptr, type, "name", path);
    }
    // error1 holds the message prefix and error2 the detail; an ASSERT failing here leaves only
    // this helper, not the test.
    void expectError(const char* error1, const char* error2) const {
        ASSERT_NE(_loader->super.error1, nullptr);
        EXPECT_STREQ(_loader->super.error1, error1);
        EXPECT_STREQ(_loader->super.error2, error2);
    }

    // Members are destroyed in reverse order, so _atlas is disposed while the fake hooks are still
    // installed, and the hooks are restored after it.
    FakeTextures _textures;
    AtlasHandle _atlas{nullptr, skAtlas_dispose};
    skAtlasAttachmentLoader* _loader = nullptr;
};

TEST_F(AtlasLoaderTest, RegionTakesTheRegionsRectangle) {
    skAttachment* attachment = make(SK_ATTACHMENT_REGION, "arm");
    ASSERT_NE(attachment, nullptr);
    ASSERT_EQ(attachment->type, SK_ATTACHMENT_REGION);
    EXPECT_STREQ(attachment->name, "name");
    auto* region = reinterpret_cast<skRegionAttachment*>(attachment);
    const skAtlasRegion* arm = skAtlas_findRegion(_atlas.get(), "arm");
    // The attachment keeps the atlas region itself as its rendererObject.
    EXPECT_EQ(region->rendererObject, arm);
    // Rotated corner 1 is (u2, v2).
    EXPECT_FLOAT_EQ(region->uvs[SK_VERTEX_X1], arm->u2);
    EXPECT_FLOAT_EQ(region->uvs[SK_VERTEX_Y1], arm->v2);
    // The region sizes are arm's size line as written, 10 and 6, not swapped for the rotation.
    EXPECT_EQ(region->regionWidth, 10);
    EXPECT_EQ(region->regionHeight, 6);
    EXPECT_EQ(region->regionOriginalWidth, 10);
    EXPECT_EQ(region->regionOriginalHeight, 6);
    skAttachment_dispose(attachment);

    attachment = make(SK_ATTACHMENT_REGION, "head");
    region = reinterpret_cast<skRegionAttachment*>(attachment);
    // These come from head's offset line on page1.
    EXPECT_EQ(region->regionOffsetX, 1);
    EXPECT_EQ(region->regionOffsetY, 2);
    skAttachment_dispose(attachment);
}

TEST_F(AtlasLoaderTest, MeshesTakeTheRegionsFields) {
    const skAtlasRegion* arm = skAtlas_findRegion(_atlas.get(), "arm");
    auto* mesh = reinterpret_cast<skMeshAttachment*>(make(SK_ATTACHMENT_MESH, "arm"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->super.type, SK_ATTACHMENT_MESH);
    EXPECT_EQ(mesh->rendererObject, arm);
    // A mesh copies the region's u, v2 and rotate flag as they stand.
    EXPECT_FLOAT_EQ(mesh->regionU, arm->u);
    EXPECT_FLOAT_EQ(mesh->regionV2, arm->v2);
    EXPECT_EQ(mesh->regionRotate, 1);
    EXPECT_EQ(mesh->regionOriginalWidth, 10);
    skAttachment_dispose(&mesh->super);

    auto* skinned = reinterpret_cast<skSkinnedMeshAttachment*>(make(SK_ATTACHMENT_SKINNED_MESH, "head"));
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(skinned->super.type, SK_ATTACHMENT_SKINNED_MESH);
    // "head" resolves to page1's region, the first of the two, so u2 is 12/256 rather than a value
    // from page2.
    EXPECT_FLOAT_EQ(skinned->regionU2, 12.0f / kTextureWidth);
    EXPECT_EQ(skinned->regionOffsetY, 2);
    skAttachment_dispose(&skinned->super);
}

TEST_F(AtlasLoaderTest, BoundingBoxNeedsNoRegion) {
    // A bounding box looks up no region, so a path that names none still succeeds and sets no
    // error.
    skAttachment* box = make(SK_ATTACHMENT_BOUNDING_BOX, "nowhere");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->type, SK_ATTACHMENT_BOUNDING_BOX);
    EXPECT_EQ(_loader->super.error1, nullptr);
    skAttachment_dispose(box);
}

TEST_F(AtlasLoaderTest, Errors) {
    for (skAttachmentType type : {SK_ATTACHMENT_REGION, SK_ATTACHMENT_MESH, SK_ATTACHMENT_SKINNED_MESH}) {
        SCOPED_TRACE(type);
        // All three region-based types fail in the same way for a name the atlas lacks.
        EXPECT_EQ(make(type, "nose"), nullptr);
        expectError("Region not found: ", "nose");
    }
    // A type value outside the known ones gives null and has its number written out as text in
    // error2.
    EXPECT_EQ(make(static_cast<skAttachmentType>(7), "head"), nullptr);
    expectError("Unknown attachment type: ", "7");
    // The next request starts without the old error.
    skAttachment* box = make(SK_ATTACHMENT_BOUNDING_BOX, "head");
    // Both error strings are cleared at the start of a new request, even one that needs no region.
    EXPECT_EQ(_loader->super.error1, nullptr);
    EXPECT_EQ(_loader->super.error2, nullptr);
    skAttachment_dispose(box);
}

} // namespace
} // namespace kovra
