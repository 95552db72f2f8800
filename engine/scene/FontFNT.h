// Bitmap fonts: the reader of AngelCode-style descriptions (".fnt", text and binary version 3), the
// process-wide cache of parsed descriptions, and the font that turns one into a glyph atlas.
#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Font.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kovra {

// One character of a description, in pixels of the page image.
struct _BMFontDef {
    uint32_t charID = 0;
    Rect rect;
    int16_t xOffset = 0; // from the pen to the glyph's left
    int16_t yOffset = 0; // from the line top to the glyph's top
    int16_t xAdvance = 0;
};

// Read but not used by the layout.
struct _BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A parsed description: the characters, the line height, the page image and the kerning pairs. A
// later definition of the same character or pair wins. Every size the binary form states is checked
// against the bytes that are really there, so a cut or crafted file ends the parse instead of being
// read past. Main thread only.
class BMFontConfiguration : public Ref {
public:
    using FontDefDictionary = std::unordered_map<uint32_t, _BMFontDef>;
    // Keyed by (first << 16) | (second & 0xffff).
    using KerningDictionary = std::unordered_map<uint32_t, int>;

    // Reads and parses the file; null, with a log line naming it, when it cannot be read, is empty,
    // or is in the XML or JSON form, which is not supported. A description naming several pages
    // logs one line that only one is used. Autoreleased.
    static BMFontConfiguration* create(const std::string& fntFile);
    // Parses bytes already in memory as create does; the file name places the page image and names
    // the file in log lines. Autoreleased, or null.
    static BMFontConfiguration* createWithData(const unsigned char* bytes, std::size_t size,
                                               const std::string& fntFile);

    ~BMFontConfiguration() override;

    std::string getDescription() const;

    // Both return the ids of the characters read, or null when nothing could be parsed.
    std::unique_ptr<std::set<uint32_t>> parseConfigFile(const std::string& controlFile);
    std::unique_ptr<std::set<uint32_t>> parseBinaryConfigFile(const unsigned char* data, std::size_t size,
                                                              const std::string& controlFile);

    void purgeFontDefDictionary() { _fontDefDictionary.clear(); }
    void purgeKerningDictionary() { _kerningDictionary.clear(); }

    int getCommonHeight() const { return _commonHeight; }
    const _BMFontPadding& getPadding() const { return _padding; }
    // The full path of the page image; empty when the description names none.
    const std::string& getAtlasName() const { return _atlasName; }
    const std::set<uint32_t>* getCharacterSet() const { return _characterSet.get(); }
    const FontDefDictionary& getFontDefDictionary() const { return _fontDefDictionary; }
    const KerningDictionary& getKerningDictionary() const { return _kerningDictionary; }
    // The amount stored for the pair, or 0.
    int getKerningAmount(uint32_t first, uint32_t second) const;

private:
    BMFontConfiguration() = default;

    // Keeps the characters and autoreleases the configuration; without characters deletes it.
    BMFontConfiguration* finishParse(std::unique_ptr<std::set<uint32_t>> characters);

    std::unique_ptr<std::set<uint32_t>> parseData(const unsigned char* data, std::size_t size,
                                                  const std::string& controlFile);
    std::unique_ptr<std::set<uint32_t>> parseTextConfigFile(std::string_view text,
                                                            const std::string& controlFile);

    // ---- text lines ----
    void parseInfoArguments(std::string_view line);
    void parseCommonArguments(std::string_view line);
    void parseImageFileName(std::string_view line, const std::string& fntFile);
    void parseCharacterDefinition(std::string_view line, _BMFontDef* characterDefinition);
    void parseKerningEntry(std::string_view line);

    // ---- binary blocks ----
    void parseBinaryInfo(const unsigned char* payload, std::size_t size);
    void parseBinaryCommon(const unsigned char* payload, std::size_t size);
    void parseBinaryPages(const unsigned char* payload, std::size_t size, const std::string& fntFile);
    void parseBinaryCharacters(const unsigned char* payload, std::size_t size,
                               std::set<uint32_t>& characters);
    void parseBinaryKerning(const unsigned char* payload, std::size_t size);

    void addCharacter(const _BMFontDef& definition, std::set<uint32_t>& characters);
    void addKerning(uint32_t first, uint32_t second, int amount);
    // Joins a page name from the file to the description's folder; refuses absolute names and "..".
    void setAtlasName(std::string_view pageFile, const std::string& fntFile);

    FontDefDictionary _fontDefDictionary;
    int _commonHeight = 0; // pixels
    _BMFontPadding _padding;
    std::string _atlasName;
    int _pageCount = 0; // pages the description names; only one is used
    KerningDictionary _kerningDictionary;
    std::unique_ptr<std::set<uint32_t>> _characterSet; // set once the parse succeeded
};

// The configuration of the file, parsed on the first request for that exact name and kept until
// FontFNT::purgeCachedData; null (not cached) when it cannot be read.
BMFontConfiguration* FNTConfigLoadFile(const std::string& file);

// A bitmap font: a description and its one page image.
class FontFNT : public Font {
public:
    // Null when the description or its page image cannot be loaded. The offset (pixels) moves every
    // glyph in the page. Autoreleased.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Forgets every cached configuration; the next load reads the files again.
    static void purgeCachedData();

    ~FontFNT() override;

    // One definition per character with an id of 16 bits (ids above 0xFFFF stay in the
    // configuration but have no UTF-16 unit to be drawn for); page 0 is the page image.
    FontAtlas* createFontAtlas() override;
    // Entry i is the kerning of the pair (unit i, unit i + 1), and 0 for the last unit.
    std::vector<int> getHorizontalKerningForTextUTF16(const std::u16string& text) const override;
    int getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const;

    BMFontConfiguration* getConfiguration() const { return _configuration; }

private:
    FontFNT(const std::string& fntFilePath, BMFontConfiguration* configuration, const Vec2& imageOffset);

    std::string _fntFilePath;            // as the caller named it, for log lines
    BMFontConfiguration* _configuration; // retained
    Vec2 _imageOffset;                   // points
};

} // namespace kovra
