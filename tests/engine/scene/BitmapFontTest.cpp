// Bitmap fonts and font atlases: the description reader in its text and binary forms, the cache of
// descriptions, the bitmap-font atlas and its kerning, the shared atlas cache, character maps, glyph
// collections, and the generator that makes fonts from a DejaVu face.
#include "engine/scene/FontFNT.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/StringUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontAtlasCache.h"
#include "engine/scene/FontCharMap.h"
#include "tests/engine/scene/FontFixture.h"
#include "tests/engine/scene/SolidTexture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tools/fontgen/BitmapFontGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Bytes = std::vector<unsigned char>;

// A header line and one character, to which each case adds or changes lines.
const std::string kCommon = "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n";
// A page line naming page.png. The reader resolves that name against the folder of the description
// file.
const std::string kPage = "page id=0 file=\"page.png\"\n";

// Passes the string's bytes and length rather than a terminated C string, so embedded NULs reach
// the reader. fntFile sets the folder that page names are resolved against.
BMFontConfiguration* parse(const std::string& text, const std::string& fntFile = "font.fnt") {
    return BMFontConfiguration::createWithData(reinterpret_cast<const unsigned char*>(text.data()),
                                               text.size(), fntFile);
}

BMFontConfiguration* parse(const Bytes& bytes, const std::string& fntFile = "font.fnt") {
    return BMFontConfiguration::createWithData(bytes.data(), bytes.size(), fntFile);
}

// ---- binary descriptions ----

void appendU16(Bytes& bytes, uint16_t value) {
    // Little-endian order: the low byte goes first, so 0x1234 is written as 0x34 then 0x12.
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

void appendU32(Bytes& bytes, uint32_t value) {
    // Writes the low half and then the high half, each little-endian, so 0x00010203 becomes 03 02
    // 01 00.
    appendU16(bytes, static_cast<uint16_t>(value & 0xFFFF));
    appendU16(bytes, static_cast<uint16_t>(value >> 16));
}

// Each block is a type byte, a 4-byte little-endian payload size, then the payload. That makes the
// header 5 bytes, which the cut-off offsets below count.
void appendBlock(Bytes& bytes, uint8_t type, const Bytes& payload) {
    bytes.push_back(type);
    appendU32(bytes, static_cast<uint32_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
}

// Builds a 20-byte char record: a 4-byte id, then x, y = 0, width, height = 20, xoffset, yoffset =
// 0 and xadvance at 2 bytes each, then page 0 and channel 15. A 19-byte payload is therefore one
// byte short of a record.
Bytes charRecord(uint32_t id, uint16_t x, uint16_t width, int16_t xOffset, int16_t xAdvance) {
    Bytes record;
    appendU32(record, id);
    appendU16(record, x);
    appendU16(record, 0);
    appendU16(record, width);
    appendU16(record, 20);
    // Casting the signed offset keeps its two's-complement bits, so -3 is stored as 0xFFFD. The
    // reader is expected to read it back as -3.
    appendU16(record, static_cast<uint16_t>(xOffset));
    appendU16(record, 0);
    appendU16(record, static_cast<uint16_t>(xAdvance));
    record.push_back(0);
    record.push_back(15);
    return record;
}

// A kerning record is 10 bytes: two 4-byte ids and a 2-byte signed amount.
Bytes kerningRecord(uint32_t first, uint32_t second, int16_t amount) {
    Bytes record;
    appendU32(record, first);
    appendU32(record, second);
    appendU16(record, static_cast<uint16_t>(amount));
    return record;
}

// "BMF" 3 with info (padding 1, 2, 3, 4), common (line height 24), pages ("page.png"), two chars
// and three kerning pairs.
Bytes binaryFont() {
    Bytes bytes = {'B', 'M', 'F', 3};
    // A 14-byte info payload with padding top, right, bottom and left at offsets 7 to 10.
    Bytes info(14, 0);
    info[7] = 1;
    info[8] = 2;
    info[9] = 3;
    info[10] = 4;
    appendBlock(bytes, 1, info);
    Bytes common;
    // The line height takes the first two bytes of common, and the payload is padded to 15 bytes.
    appendU16(common, 24);
    common.resize(15, 0);
    appendBlock(bytes, 2, common);
    // The page name carries its NUL, making this payload 9 bytes.
    appendBlock(bytes, 3, Bytes{'p', 'a', 'g', 'e', '.', 'p', 'n', 'g', 0});
    // Two 20-byte records give a 40-byte chars block. The three kerning pairs below give 30 bytes.
    Bytes chars = charRecord('A', 0, 10, -3, 12);
    const Bytes b = charRecord('B', 10, 11, 0, 11);
    chars.insert(chars.end(), b.begin(), b.end());
    appendBlock(bytes, 4, chars);
    Bytes kerning = kerningRecord('A', 'B', -1);
    for (const Bytes& pair : {kerningRecord('B', 'A', 2), kerningRecord('A', 'A', 3)}) {
        kerning.insert(kerning.end(), pair.begin(), pair.end());
    }
    appendBlock(bytes, 5, kerning);
    return bytes;
}

class BitmapFontTest : public test::FontFixture {
protected:
    // A one-character text font "name" with its page, and the configuration it parses to.
    void writeTextFont(const std::string& name, const std::string& characters) const {
        // Writes the description (kCommon, a page line naming name + ".png", then the given
        // character lines) and a 64 × 64 white page under that same name.
        write(name, kCommon + "page id=0 file=\"" + name + ".png\"\n" + characters);
        writePage(name + ".png", 64, 64, Color4B::WHITE);
    }

    // Clearing the current autorelease pool leaves only the holders that keep an object, so the
    // reference counts checked afterwards count just those.
    static void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// ---- the text form ----

struct TextCase {
    const char* name;
    std::string text;
    bool parses;
    int commonHeight;
    std::size_t characters;
    // Only used when characters is nonzero. It is looked up in the definition dictionary, and the
    // fields below are compared against it.
    uint32_t probe;  // a character to look at
    Rect rect;       // its rectangle
    int16_t xOffset; // and offsets
    int16_t xAdvance;
};

TEST_F(BitmapFontTest, ReadsTheTextFormLineByLine) {
    const std::string a =
        "char id=65 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7 page=0 chnl=15\n";
    // Rows cover several rules. A second line for an id replaces the first whole, so unset fields
    // return to 0. Numbers clamp to 16 bits signed, so 99999 gives 32767 and -70000 gives -32768.
    // "chars count" is not a char. "xx=" is not read as "x=". Ids past 16 bits are kept whole.
    const std::vector<TextCase> cases = {
        {"a plain description", kCommon + kPage + a, true, 20, 1, 65, Rect(1, 2, 3, 4), 5, 7},
        {"Windows line ends",
         "common lineHeight=20\r\npage id=0 file=\"page.png\"\r\nchar id=65 x=1 y=2 "
         "width=3 height=4 xoffset=5 yoffset=6 xadvance=7\r\n",
         true, 20, 1, 65, Rect(1, 2, 3, 4), 5, 7},
        {"a negative offset", kCommon + "char id=65 xoffset=-4 xadvance=9\n", true, 20, 1, 65, Rect(), -4, 9},
        {"the last definition wins", kCommon + a + "char id=65 x=9 xadvance=2\n", true, 20, 1, 65,
         Rect(9, 0, 0, 0), 0, 2},
        {"missing keys read as 0", kCommon + "char id=66\n", true, 20, 1, 66, Rect(), 0, 0},
        {"out-of-range numbers saturate", kCommon + "char id=67 xoffset=99999 xadvance=-70000\n", true, 20, 1,
         67, Rect(), 32767, -32768},
        {"the count line is not a character", kCommon + "chars count=5\n" + a, true, 20, 1, 65,
         Rect(1, 2, 3, 4), 5, 7},
        {"a key inside another word does not count", kCommon + "char id=68 xx=5 x=2\n", true, 20, 1, 68,
         Rect(2, 0, 0, 0), 0, 0},
        {"an id above 16 bits stays whole", kCommon + "char id=65601 x=1\n", true, 20, 1, 65601,
         Rect(1, 0, 0, 0), 0, 0},
        {"no characters still parses", kCommon, true, 20, 0, 0, Rect(), 0, 0},
        {"an empty text fails", "", false, 0, 0, 0, Rect(), 0, 0},
        {"a text that starts with NUL is empty", std::string("\0common lineHeight=20\n", 22), false, 0, 0, 0,
         Rect(), 0, 0},
    };
    for (const TextCase& row : cases) {
        SCOPED_TRACE(row.name);
        BMFontConfiguration* configuration = parse(row.text);
        // A configuration comes back exactly when the text parses. Empty text fails, and so does
        // text whose first byte is NUL.
        ASSERT_EQ(configuration != nullptr, row.parses);
        if (!row.parses) {
            continue;
        }
        EXPECT_EQ(configuration->getCommonHeight(), row.commonHeight);
        ASSERT_NE(configuration->getCharacterSet(), nullptr);
        EXPECT_EQ(configuration->getCharacterSet()->size(), row.characters);
        // With no characters there is no definition to probe.
        if (row.characters == 0) {
            continue;
        }
        const auto& definitions = configuration->getFontDefDictionary();
        const auto probe = definitions.find(row.probe);
        ASSERT_NE(probe, definitions.end());
        EXPECT_EQ(probe->second.rect, row.rect);
        EXPECT_EQ(probe->second.xOffset, row.xOffset);
        EXPECT_EQ(probe->second.xAdvance, row.xAdvance);
    }
}

TEST_F(BitmapFontTest, ReadsPaddingPageAndKerning) {
    // Combines padding, two page lines, a kerning pair given twice and a first id of 40000.
    const std::string text = "info face=\"x\" size=20 padding=1,2,3,4 spacing=1,1\n" + kCommon +
                             "page id=0 file=\"first.png\"\npage id=1 file=\"pages/last.png\"\n"
                             "kernings count=2\nkerning first=65 second=86 amount=-2\n"
                             "kerning first=65 second=86 amount=-3\nkerning first=40000 second=66 amount=4\n";
    // The description sits in fonts/, so page names are prefixed with "fonts/".
    BMFontConfiguration* configuration = parse(text, "fonts/main.fnt");
    ASSERT_NE(configuration, nullptr);
    // padding=1,2,3,4 is read in the order top, right, bottom, left.
    const _BMFontPadding& padding = configuration->getPadding();
    EXPECT_EQ(padding.top, 1);
    EXPECT_EQ(padding.right, 2);
    EXPECT_EQ(padding.bottom, 3);
    EXPECT_EQ(padding.left, 4);
    // The last page line wins, beside the description.
    EXPECT_EQ(configuration->getAtlasName(), "fonts/pages/last.png");
    // For the repeated A–V pair, the later amount -3 replaces -2.
    EXPECT_EQ(configuration->getKerningAmount('A', 'V'), -3);
    EXPECT_EQ(configuration->getKerningAmount(40000, 'B'), 4);
    // Kerning is ordered by pair, so V then A finds nothing and gives 0.
    EXPECT_EQ(configuration->getKerningAmount('V', 'A'), 0);
}

TEST_F(BitmapFontTest, RefusesPageNamesOutsideTheFontsFolder) {
    // Each name either climbs out of the folder or is absolute. The description still parses, but
    // with no atlas name and one log line naming the page.
    for (const char* page : {"../secret.png", "/etc/page.png", "a/../../b.png"}) {
        SCOPED_TRACE(page);
        test::LogCapture capture;
        BMFontConfiguration* configuration =
            parse(kCommon + "page id=0 file=\"" + page + "\"\n", "fonts/f.fnt");
        ASSERT_NE(configuration, nullptr);
        EXPECT_EQ(configuration->getAtlasName(), "");
        EXPECT_EQ(capture.count(page), 1);
    }
    // A page line without quotes names no page.
    EXPECT_EQ(parse(kCommon + "page id=0 file=page.png\n")->getAtlasName(), "");
}

// ---- the binary form ----

TEST_F(BitmapFontTest, ReadsTheBinaryForm) {
    // The page name "page.png" lands beside fonts/b.fnt.
    BMFontConfiguration* configuration = parse(binaryFont(), "fonts/b.fnt");
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getCommonHeight(), 24);
    EXPECT_EQ(configuration->getPadding().top, 1);
    EXPECT_EQ(configuration->getPadding().left, 4);
    EXPECT_EQ(configuration->getAtlasName(), "fonts/page.png");
    EXPECT_EQ(*configuration->getCharacterSet(), (std::set<uint32_t>{'A', 'B'}));
    const _BMFontDef& a = configuration->getFontDefDictionary().at('A');
    EXPECT_EQ(a.xOffset, -3);
    EXPECT_EQ(a.xAdvance, 12);
    // B's rectangle comes from its record: x 10, y 0, width 11 and the fixed height 20.
    EXPECT_EQ(configuration->getFontDefDictionary().at('B').rect, Rect(10, 0, 11, 20));
    // Every pair of the block.
    EXPECT_EQ(configuration->getKerningDictionary().size(), 3u);
    EXPECT_EQ(configuration->getKerningAmount('A', 'B'), -1);
    EXPECT_EQ(configuration->getKerningAmount('B', 'A'), 2);
    EXPECT_EQ(configuration->getKerningAmount('A', 'A'), 3);
}

TEST_F(BitmapFontTest, ABinaryFileCutShortEndsAtItsLastWholeBlock) {
    const Bytes whole = binaryFont();
    // Where the chars block starts: after the magic, info (5 + 14), common (5 + 15) and pages (5 + 9).
    const std::size_t charsBlock = 4 + 19 + 20 + 14;
    for (std::size_t cut : {std::size_t{3}, std::size_t{4}, std::size_t{8}, charsBlock, charsBlock + 7,
                            charsBlock + 30, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        // A copy of exactly the cut length, so that the sanitizer sees any read past it.
        const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        BMFontConfiguration* configuration = parse(bytes);
        ASSERT_NE(configuration, nullptr);
        // Only the cut one byte short of the end keeps the chars block whole. The kerning block,
        // which comes last, is always left incomplete.
        const bool charsRead = cut == whole.size() - 1;
        // Even a cut inside the magic yields a configuration, just an empty one.
        EXPECT_EQ(configuration->getCharacterSet()->size(), charsRead ? 2u : 0u);
        EXPECT_EQ(configuration->getKerningDictionary().size(), 0u);
    }
}

TEST_F(BitmapFontTest, ShortOrOddBlocksAreNeverReadPast) {
    struct Block {
        const char* name;
        uint8_t type;
        Bytes payload;
    };
    // Each payload is one step short of what its reader needs. Padding needs byte 10, which 10
    // bytes lack. Common needs 2 bytes for the line height. A char record needs 20 bytes and a
    // kerning record 10. Type 9 is not a known block.
    const std::vector<Block> blocks = {
        {"empty info", 1, {}},
        {"info without padding", 1, Bytes(10, 7)},
        {"empty common", 2, {}},
        {"one byte of common", 2, {9}},
        {"empty pages", 3, {}},
        {"a page name without its NUL", 3, {'p', '.', 'p', 'n', 'g'}},
        {"a partial char record", 4, Bytes(19, 1)},
        {"a partial kerning record", 5, Bytes(9, 1)},
        {"an unknown block", 9, Bytes(3, 1)},
    };
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.name);
        Bytes bytes = {'B', 'M', 'F', 3};
        appendBlock(bytes, block.type, block.payload);
        BMFontConfiguration* configuration = parse(bytes);
        ASSERT_NE(configuration, nullptr);
        // No block here sets a character or the line height, not even the 1-byte common.
        EXPECT_EQ(configuration->getCharacterSet()->size(), 0u);
        EXPECT_EQ(configuration->getCommonHeight(), 0);
    }
    Bytes unterminated = {'B', 'M', 'F', 3};
    appendBlock(unterminated, 3, {'p', '.', 'p', 'n', 'g'});
    // A page name without a NUL is read up to the block's end and resolved beside f/x.fnt.
    EXPECT_EQ(parse(unterminated, "f/x.fnt")->getAtlasName(), "f/p.png");

    // A block that claims more than the file holds ends the parse before it.
    Bytes lying = {'B', 'M', 'F', 3};
    appendBlock(lying, 4, charRecord('A', 0, 1, 0, 1));
    // Byte 5 is the low byte of the block's size field (the type is at byte 4). It turns the size
    // of 20 into 255, far more than the 20 bytes that follow.
    lying[5] = 0xFF;
    EXPECT_EQ(parse(lying)->getCharacterSet()->size(), 0u);
}

// ---- the cache of descriptions ----

TEST_F(BitmapFontTest, DescriptionsAreCachedByTheNameAsGiven) {
    writeTextFont("fonts/a.fnt", "char id=65 xadvance=5\n");
    BMFontConfiguration* first = FNTConfigLoadFile("fonts/a.fnt");
    ASSERT_NE(first, nullptr);
    // Asking again by the same name returns the same object.
    EXPECT_EQ(FNTConfigLoadFile("fonts/a.fnt"), first);
    // The cache key is the name exactly as given. The doubled slash is another key, so the same
    // file is parsed into a second object.
    BMFontConfiguration* respelled = FNTConfigLoadFile("fonts//a.fnt");
    ASSERT_NE(respelled, nullptr);
    EXPECT_NE(respelled, first);

    drainPool();
    // After the pool is drained, the only remaining reference is the cache's.
    EXPECT_EQ(first->getReferenceCount(), 1u); // the cache's own
    // Object ids are compared instead of pointers, because a new object could reuse a freed
    // address.
    const uint32_t firstId = first->getObjectId();
    // Purging drops the cached descriptions, so the next load parses the file again.
    FontFNT::purgeCachedData();
    BMFontConfiguration* again = FNTConfigLoadFile("fonts/a.fnt");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->getObjectId(), firstId);
}

TEST_F(BitmapFontTest, AFailedLoadIsLoggedAndTriedAgainLater) {
    test::LogCapture capture;
    // The failed load logs its name once and caches no failure.
    EXPECT_EQ(FNTConfigLoadFile("late.fnt"), nullptr);
    EXPECT_EQ(capture.count("late.fnt"), 1);
    writeTextFont("late.fnt", "char id=65\n");
    // Clears the file utilities' cached entries so the newly written file is looked up afresh.
    FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_NE(FNTConfigLoadFile("late.fnt"), nullptr);
}

// ---- the bitmap-font atlas ----

TEST_F(BitmapFontTest, TheAtlasHoldsOneLetterPerSixteenBitCharacter) {
    // Letters are keyed by 16-bit units. The two ids past 16 bits are left out rather than folded
    // onto 'A' and 'B', which leaves one letter.
    writeTextFont("f.fnt", "char id=65 x=8 y=4 width=6 height=10 xoffset=-1 yoffset=2 xadvance=7\n"
                           "char id=65601 x=40 y=40 width=2 height=2 xadvance=3\n"   // 0x10041
                           "char id=65602 x=40 y=40 width=2 height=2 xadvance=3\n"); // 0x10042
    // The offset Vec2(3, 5) is added to each letter's texture position, so U = 8 + 3 and V = 4 +
    // 5.
    FontFNT* font = FontFNT::create("f.fnt", Vec2(3, 5));
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // The line height 20 comes from kCommon.
    EXPECT_EQ(atlas->getCommonLineHeight(), 20.0f);
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 1u);
    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    // Neither replaced nor invented by characters that would cut to the same 16 bits.
    FontLetterDefinition b;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'B', b));
    EXPECT_EQ(a.U, 8.0f + 3.0f);
    EXPECT_EQ(a.V, 4.0f + 5.0f);
    EXPECT_EQ(a.width, 6.0f);
    EXPECT_EQ(a.height, 10.0f);
    EXPECT_EQ(a.offsetX, -1.0f);
    EXPECT_EQ(a.offsetY, 2.0f);
    EXPECT_EQ(a.xAdvance, 7);
    EXPECT_EQ(a.textureID, 0);
    EXPECT_TRUE(a.validDefinition);
    ASSERT_NE(atlas->getTexture(0), nullptr);
    EXPECT_EQ(atlas->getTexture(1), nullptr);
    EXPECT_EQ(atlas->getFont(), font);
    // The atlas was made directly by the font rather than through the cache, so this test releases
    // it itself.
    atlas->release();
}

TEST_F(BitmapFontTest, AtContentScale2TheLettersAreInPoints) {
    // At factor 2, the rectangle and the image offset are halved: U = 8 / 2 + 4 / 2 = 6, V = 4 / 2
    // + 2 / 2 = 3, width 6 / 2 = 3 and height 10 / 2 = 5.
    director->setContentScaleFactor(2.0f);
    writeTextFont("f.fnt", "char id=65 x=8 y=4 width=6 height=10 xoffset=-1 xadvance=7\n");
    FontFNT* font = FontFNT::create("f.fnt", Vec2(4, 2));
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    EXPECT_EQ(a.U, 4.0f + 2.0f);
    EXPECT_EQ(a.V, 2.0f + 1.0f);
    EXPECT_EQ(a.width, 3.0f);
    EXPECT_EQ(a.height, 5.0f);
    // Offsets and advances stay in pixels.
    EXPECT_EQ(a.offsetX, -1.0f);
    EXPECT_EQ(a.xAdvance, 7);
    atlas->release();
}

TEST_F(BitmapFontTest, AFontThatCannotMakeItsAtlasLetsEverythingGo) {
    struct Case {
        const char* name;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"no characters", kCommon + "page id=0 file=\"p.png\"\n"},
        {"no line height", "common lineHeight=0\npage id=0 file=\"p.png\"\nchar id=65\n"},
        {"no line height", "page id=0 file=\"p.png\"\nchar id=65\n"}, // no common line at all
    };
    writePage("p.png", 8, 8, Color4B::WHITE);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The row name gives both the file name and the reason the log line is expected to state.
        const std::string name = std::string(row.name) + ".fnt";
        write(name, row.description);
        test::LogCapture capture;
        // No atlas is returned. One line of the form "the bitmap font <name> has <reason>" is
        // logged.
        EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(name), nullptr);
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count("the bitmap font " + name + " has " + row.name), 1) << capture.lines()[0];
        drainPool();
        // Had the atlas been kept, it would keep the font and the font its configuration.
        BMFontConfiguration* configuration = FNTConfigLoadFile(name);
        ASSERT_NE(configuration, nullptr);
        // A count of 1 after draining means that only the description cache still holds the
        // configuration.
        EXPECT_EQ(configuration->getReferenceCount(), 1u);
    }
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
}

// Forms the reader does not take are refused with one line that says so; a description of several
// pages says that one is used, and one cut short says so.
TEST_F(BitmapFontTest, UnsupportedFormsAndExtraPagesAreNamed) {
    struct Case {
        const char* name;
        std::string description;
        bool loads;
        const char* logged;
    };
    Bytes twoPages = binaryFont();
    // Adds a second pages block of two names after the one in binaryFont, giving the three pages
    // the log reports.
    appendBlock(twoPages, 3,
                Bytes{'o', 'n', 'e', '.', 'p', 'n', 'g', 0, 't', 'w', 'o', '.', 'p', 'n', 'g', 0});
    const std::vector<Case> cases = {
        {"xml.fnt", "<?xml version=\"1.0\"?>\n<font><common lineHeight=\"20\"/></font>\n", false,
         "xml.fnt is an XML or JSON bitmap font, which is not supported"},
        {"bom-xml.fnt", "\xEF\xBB\xBF  <font/>", false, "bom-xml.fnt is an XML or JSON bitmap font"},
        {"json.fnt", "\n{\"common\": {\"lineHeight\": 20}}", false, "json.fnt is an XML or JSON bitmap font"},
        {"empty.fnt", " ", true, nullptr},
        {"pages.fnt", kCommon + "page id=0 file=\"a.png\"\npage id=1 file=\"b.png\"\nchar id=65\n", true,
         "pages.fnt has 2 pages; only "},
        {"binary-pages.fnt", std::string(twoPages.begin(), twoPages.end()), true,
         "binary-pages.fnt has 3 pages; only "},
        {"cut.fnt", kCommon + kPage + "chars count=3\nchar id=65\nchar id=66\n", true,
         "cut.fnt is cut short (2 of the 3 characters it declares); the install is broken"},
        {"whole.fnt", kCommon + kPage + "chars count=2\nchar id=65\nchar id=66\n", true, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        write(row.name, row.description);
        test::LogCapture capture;
        // XML and JSON forms fail, whether they are found after a byte-order mark and spaces or
        // after a newline. A lone space still loads, with no log.
        EXPECT_EQ(FNTConfigLoadFile(row.name) != nullptr, row.loads);
        // A row with nothing to log must leave the capture empty. A complete count line such as
        // whole.fnt's logs nothing.
        if (row.logged == nullptr) {
            EXPECT_TRUE(capture.lines().empty());
            continue;
        }
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count(row.logged), 1) << capture.lines()[0];
    }
}

TEST_F(BitmapFontTest, AMissingPageImageFailsButTheDescriptionStaysCached) {
    write("nopage.fnt", kCommon + "page id=0 file=\"absent.png\"\nchar id=65\n");
    test::LogCapture capture;
    // The missing page image makes the font fail and logs its name once.
    EXPECT_EQ(FontFNT::create("nopage.fnt"), nullptr);
    EXPECT_EQ(capture.count("absent.png"), 1);
    BMFontConfiguration* cached = FNTConfigLoadFile("nopage.fnt");
    ASSERT_NE(cached, nullptr);
    drainPool();
    // The description parsed along the way stays cached, with the cache as its only holder.
    EXPECT_EQ(cached->getReferenceCount(), 1u);
}

TEST_F(BitmapFontTest, KerningOfEachUnitIsWithItsSuccessor) {
    writeTextFont("k.fnt", "char id=65\nchar id=86\nkerning first=65 second=86 amount=-2\n");
    FontFNT* font = FontFNT::create("k.fnt");
    ASSERT_NE(font, nullptr);
    // There is one entry per UTF-16 unit. Entry i is the kerning of unit i with unit i + 1, and
    // the last entry is always 0. For "VAV", V–A gives 0, A–V gives -2, and the final entry is 0.
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"A"), (std::vector<int>{0}));
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"AV"), (std::vector<int>{-2, 0}));
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"VAV"), (std::vector<int>{0, -2, 0}));
    EXPECT_TRUE(font->getHorizontalKerningForTextUTF16(u"").empty());
    EXPECT_EQ(font->getHorizontalKerningForChars(u'V', u'A'), 0);
}

// ---- atlases ----

TEST_F(BitmapFontTest, ALookupMissClearsOnlyTheValidFlag) {
    writeTextFont("f.fnt", "char id=65 width=4\n");
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT("f.fnt");
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition definition;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', definition));
    // A miss returns false and clears only validDefinition. The rest still holds A's values, such
    // as width 4 and letter 'A'.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'Z', definition));
    EXPECT_FALSE(definition.validDefinition);
    EXPECT_EQ(definition.letterCharUTF16, u'A');
    EXPECT_EQ(definition.width, 4.0f);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
}

TEST_F(BitmapFontTest, TheCacheSharesAtlasesByNameAndCountsHolders) {
    writeTextFont("f.fnt", "char id=65\n");
    FontAtlas* first = FontAtlasCache::getFontAtlasFNT("f.fnt");
    ASSERT_NE(first, nullptr);
    // The cache's count starts at 1 for the first holder.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    // The image offset is not part of the name: the second request shares the first atlas.
    FontAtlas* second = FontAtlasCache::getFontAtlasFNT("f.fnt", Vec2(5, 5));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 1u);

    // Each release drops one holder. The entry leaves the cache only when the last holder is gone.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 1u);
    const uint32_t firstId = first->getObjectId();
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
    // A null atlas is refused with false.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));

    FontAtlas* rebuilt = FontAtlasCache::getFontAtlasFNT("f.fnt");
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt->getObjectId(), firstId);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(rebuilt));
}

TEST_F(BitmapFontTest, AnAtlasTheCacheDoesNotHoldIsRefused) {
    writeTextFont("f.fnt", "char id=65\n");
    FontFNT* font = FontFNT::create("f.fnt");
    ASSERT_NE(font, nullptr);
    FontAtlas* own = font->createFontAtlas();
    ASSERT_NE(own, nullptr);
    // The cache refuses an atlas it does not hold and leaves its reference count unchanged, so the
    // creator still owns it.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(own));
    EXPECT_EQ(own->getReferenceCount(), 1u);
    own->release();
}

TEST_F(BitmapFontTest, GeneratesAtlasNames) {
    // Names take the form file, "_", collection name, "_", then the size, prefixed with "df" when
    // distance-field rendering is asked for.
    EXPECT_EQ(FontAtlasCache::generateFontName("a.fnt", 0, GlyphCollection::CUSTOM, false), "a.fnt_CUSTOM_0");
    EXPECT_EQ(FontAtlasCache::generateFontName("b.ttf", 24, GlyphCollection::DYNAMIC, true),
              "b.ttf_DYNAMIC_df24");
    EXPECT_EQ(FontAtlasCache::generateFontName("b.ttf", 12, GlyphCollection::NEHE, false), "b.ttf_NEHE_12");
    EXPECT_EQ(FontAtlasCache::generateFontName("b.ttf", 12, GlyphCollection::ASCII, false), "b.ttf_ASCII_12");
}

TEST_F(BitmapFontTest, OutlineFontsFailCleanly) {
    test::LogCapture capture;
    _ttfConfig config;
    config.fontFilePath = "fonts/face.ttf";
    // An outline font yields no atlas and logs its path once.
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(config), nullptr);
    EXPECT_EQ(capture.count("fonts/face.ttf"), 1);
}

// ---- character maps ----

TEST_F(BitmapFontTest, ACharacterMapFillsRowsOfConsecutiveCodes) {
    Texture2D* texture = test::makeSolidTexture(256, 64, Color4B::WHITE);
    ASSERT_NE(texture, nullptr);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, 16, 16, 32);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 64u); // 16 per row, 4 rows: 32 to 95
    EXPECT_EQ(atlas->getCommonLineHeight(), 16.0f);
    FontLetterDefinition letter;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(31, letter));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(96, letter));
    // Code 51 is 32 + 16 + 3: row 1, column 3. That gives U = 3 × 16 = 48 and V = 16.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(32 + 16 + 3, letter)); // second row, fourth cell
    EXPECT_EQ(letter.U, 48.0f);
    EXPECT_EQ(letter.V, 16.0f);
    EXPECT_EQ(letter.width, 16.0f);
    EXPECT_EQ(letter.xAdvance, 16);
    // The same texture and cell settings return the same atlas with one more holder, hence the two
    // releases.
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(texture, 16, 16, 32), atlas);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
}

TEST_F(BitmapFontTest, ACharacterMapPropertyListNamesItsImageBesideIt) {
    writePage("maps/digits.png", 40, 20, Color4B::WHITE);
    write("maps/digits.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
          "<key>textureFilename</key><string>digits.png</string>"
          "<key>itemWidth</key><integer>10</integer><key>itemHeight</key><integer>20</integer>"
          "<key>firstChar</key><integer>48</integer></dict></plist>\n");
    write("maps/sizeless.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>textureFilename</key><string>digits.png</string></dict></plist>\n");

    // The image is named relative to the property list's folder, so maps/digits.png is used. The
    // 40 × 20 image in 10 × 20 cells gives 4 codes from 48.
    FontAtlas* digits = FontAtlasCache::getFontAtlasCharMap("maps/digits.plist");
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->getLetterDefinitionCount(), 4u); // '0' to '3'
    FontLetterDefinition three;
    ASSERT_TRUE(digits->getLetterDefinitionForChar(u'3', three));
    // '3' is code 51, column 3, so U = 3 × 10 = 30.
    EXPECT_EQ(three.U, 30.0f);

    // Without cell sizes there are no rows or columns, and no division by zero.
    FontAtlas* sizeless = FontAtlasCache::getFontAtlasCharMap("maps/sizeless.plist");
    ASSERT_NE(sizeless, nullptr);
    EXPECT_EQ(sizeless->getLetterDefinitionCount(), 0u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(digits));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(sizeless));

    test::LogCapture capture;
    // A missing image gives no atlas and logs its name at least once.
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("maps/none.png", 10, 20, 48), nullptr);
    EXPECT_GE(capture.count("maps/none.png"), 1);
}

TEST_F(BitmapFontTest, CodesPastSixteenBitsAreLeftOutOfACharacterMap) {
    Texture2D* texture = test::makeSolidTexture(32, 16, Color4B::WHITE);
    ASSERT_NE(texture, nullptr);
    // Two cells start at 0xFFFF. The second cell's code, 0x10000, is past 16 bits and is dropped,
    // leaving 1 letter.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, 16, 16, 0xFFFF);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 1u);
    FontLetterDefinition letter;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(0, letter)); // 0x10000 does not wrap to 0
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
}

// ---- glyph collections ----

TEST_F(BitmapFontTest, GlyphCollectionsGiveTheirSets) {
    writeTextFont("f.fnt", "char id=65\n");
    FontFNT* font = FontFNT::create("f.fnt");
    ASSERT_NE(font, nullptr);
    // A new font starts with the ASCII collection.
    EXPECT_STREQ(font->getCurrentGlyphCollection(), Font::_glyphASCII);

    std::u16string nehe;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(Font::_glyphNEHE, nehe));
    // The NEHE set is 95 units starting at '!' and ending with a space.
    EXPECT_EQ(nehe.size(), 95u);
    EXPECT_EQ(nehe.front(), u'!');
    EXPECT_EQ(nehe.back(), u' ');
    std::u16string ascii;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(Font::_glyphASCII, ascii));
    // The ASCII set is 189 units starting with a double quote, '!' and '#', with þ second to last.
    EXPECT_EQ(ascii.size(), 189u);
    EXPECT_EQ(ascii.substr(0, 3), u"\"!#");
    EXPECT_EQ(ascii[ascii.size() - 2], u'\u00FE');

    // For NEHE the given text is not used.
    font->setCurrentGlyphCollection(GlyphCollection::NEHE, "ignored");
    EXPECT_STREQ(font->getCurrentGlyphCollection(), Font::_glyphNEHE);
    std::string custom = "xyz";
    font->setCurrentGlyphCollection(GlyphCollection::CUSTOM, custom.c_str());
    // Changing the source after the call leaves the collection unchanged, since the font keeps its
    // own copy.
    custom[0] = 'q';
    EXPECT_STREQ(font->getCurrentGlyphCollection(), "xyz"); // a copy
    font->setCurrentGlyphCollection(GlyphCollection::DYNAMIC);
    // DYNAMIC has no fixed set and reports null.
    EXPECT_EQ(font->getCurrentGlyphCollection(), nullptr);
}

// ---- the generator ----

TEST_F(BitmapFontTest, TheGeneratorWritesAFontTheReaderTakes) {
    fontgen::BitmapFontOptions options;
    options.pixelSize = 24;
    options.pageFileName = "sans.png";
    // With the default face and characters, 95 glyphs are produced.
    const std::optional<fontgen::BitmapFont> generated = fontgen::generateBitmapFont(options);
    ASSERT_TRUE(generated.has_value());
    EXPECT_EQ(generated->glyphs.size(), 95u);
    // Written under the fixture's root in gen/, so the loader finds it as gen/sans.fnt with its
    // page beside it.
    ASSERT_TRUE(fontgen::writeBitmapFont(*generated, root + "gen", "sans.fnt"));

    BMFontConfiguration* configuration = FNTConfigLoadFile("gen/sans.fnt");
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getCommonHeight(), generated->lineHeight);
    EXPECT_EQ(configuration->getCharacterSet()->size(), 95u);
    EXPECT_EQ(configuration->getAtlasName(), "gen/sans.png");
    EXPECT_TRUE(configuration->getKerningDictionary().empty());
    const _BMFontDef& a = configuration->getFontDefDictionary().at('A');
    EXPECT_GT(a.rect.size.width, 0.0f);
    EXPECT_GT(a.xAdvance, 0);

    // The page is straight RGBA: 'A' covers some of its rectangle.
    Image page;
    ASSERT_TRUE(page.initWithImageData(generated->png.data(), static_cast<ssize_t>(generated->png.size())));
    EXPECT_EQ(page.getWidth(), generated->pageWidth);
    EXPECT_EQ(page.getHeight(), generated->pageHeight);
    // Counts pixels in A's rectangle whose alpha is above 128. Each RGBA row is width × 4 bytes,
    // so pixel (x, y) of the page starts at (y × width + x) × 4 and its alpha is 3 bytes later.
    int covered = 0;
    for (int y = 0; y < static_cast<int>(a.rect.size.height); ++y) {
        for (int x = 0; x < static_cast<int>(a.rect.size.width); ++x) {
            const auto pixel =
                static_cast<std::size_t>(((static_cast<int>(a.rect.origin.y) + y) * page.getWidth() +
                                          static_cast<int>(a.rect.origin.x) + x) *
                                         4);
            covered += page.getData()[pixel + 3] > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(covered, 10);

    // The same options give the same bytes.
    const std::optional<fontgen::BitmapFont> again = fontgen::generateBitmapFont(options);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->description, generated->description);
    EXPECT_EQ(again->png, generated->png);
}

TEST_F(BitmapFontTest, TheGeneratorRefusesWhatItCannotDo) {
    test::LogCapture capture;
    fontgen::BitmapFontOptions missing;
    missing.facePath = root + "none.ttf";
    // A missing face fails and logs its path once.
    EXPECT_FALSE(fontgen::generateBitmapFont(missing).has_value());
    EXPECT_EQ(capture.count("none.ttf"), 1);

    fontgen::BitmapFontOptions narrow;
    narrow.pixelSize = 64;
    narrow.pageWidth = 16;
    // A 64-pixel glyph cannot fit on a 16-pixel-wide page, so nothing is generated.
    EXPECT_FALSE(fontgen::generateBitmapFont(narrow).has_value());

    // Characters the face lacks are left out.
    fontgen::BitmapFontOptions some;
    // The face has no glyph for U+F0000, so only A and B are kept.
    some.characters = U"A\U000F0000B";
    const std::optional<fontgen::BitmapFont> font = fontgen::generateBitmapFont(some);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->glyphs.size(), 2u);
}

} // namespace
} // namespace kovra
