// Bitmap fonts: the description reader (text and binary), the configuration cache and the font.
#include "engine/scene/FontFNT.h"

#include "engine/core/ByteReader.h"
#include "engine/core/Log.h"
#include "engine/core/Map.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace kovra {
namespace {

// Descriptions by the exact name they were asked for; made on first use.
Map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

// A block header is a one-byte type followed by a four-byte little-endian size.
constexpr std::size_t kBlockHeaderSize = 5;
constexpr std::size_t kCharRecordSize = 20;
// A kerning record is two 32-bit codes and a signed 16-bit amount.
constexpr std::size_t kKerningRecordSize = 10;

// The block type numbers of the binary form that this reader handles. Any other type is skipped by
// its size.
enum BinaryBlock : uint8_t {
    kBlockInfo = 1,
    kBlockCommon = 2,
    kBlockPages = 3,
    kBlockChars = 4,
    kBlockKerningPairs = 5,
};

uint32_t kerningKey(uint32_t first, uint32_t second) {
    // The first code goes in the high 16 bits and the second's low 16 bits below it. For example,
    // (65, 86) gives 0x00410056. Bits of the first code above 16 are shifted out.
    return (first << 16) | (second & 0xffffu);
}

// ---- reading values from a text line ----

// The text from the key (which ends in "=") to the next space or the end of the line; a key counts
// only at the start of a word. Nothing when the line lacks it.
std::optional<std::string_view> valueOf(std::string_view line, std::string_view key) {
    for (std::size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
        // The key must follow the line start, a space or a tab, so it never matches the tail of a
        // longer key that ends in the same letters.
        if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') {
            const std::string_view value = line.substr(at + key.size());
            // Only a space ends the value; a trailing carriage return stays in it. The number
            // readers stop at the first character they cannot parse.
            return value.substr(0, value.find(' '));
        }
    }
    return std::nullopt;
}

// A decimal integer at the start of the text, clamped to the type, and the text after it.
template <class Int> std::optional<Int> leadingInteger(std::string_view& text) {
    // std::from_chars does not accept a leading '+', so it is dropped here.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text that does not start with a number gives nothing, and the caller's field is left
    // unchanged.
    if (error == std::errc::invalid_argument) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        // An out-of-range number becomes the long long limit on its side, which the clamp below
        // then brings into Int.
        value = text.front() == '-' ? std::numeric_limits<long long>::min()
                                    : std::numeric_limits<long long>::max();
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    const long long low = std::numeric_limits<Int>::min();
    const long long high = static_cast<long long>(std::numeric_limits<Int>::max());
    // Values are clamped to the type's range. For an unsigned Int the low end is 0, so "-5"
    // becomes 0; for int, "99999999999" becomes the int maximum.
    return static_cast<Int>(value < low ? low : (value > high ? high : value));
}

// Reads "key<integer>" into the field; a missing key or number leaves the field as it was.
template <class Int> void readInteger(std::string_view line, std::string_view key, Int& field) {
    if (std::optional<std::string_view> value = valueOf(line, key)) {
        if (const std::optional<Int> number = leadingInteger<Int>(*value)) {
            field = *number;
        }
    }
}

// Reads "key<number>" into the field, independently of the locale; non-finite numbers are ignored.
void readFloat(std::string_view line, std::string_view key, float& field) {
    std::optional<std::string_view> value = valueOf(line, key);
    if (!value) {
        return;
    }
    if (!value->empty() && value->front() == '+') {
        value->remove_prefix(1);
    }
    float number = 0.0f;
    // std::from_chars always uses '.' as the decimal point, whatever the locale, and takes the
    // longest number it can. For example, "1.5abc" reads as 1.5.
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    if (error == std::errc() && std::isfinite(number)) {
        field = number;
    }
}

bool escapesFolder(std::string_view name) {
    // The caller never passes an empty name, so front() always has a character. A leading slash
    // makes the path absolute.
    if (name.front() == '/') {
        return true;
    }
    // The name is split at each '/' and rejected when any part is exactly "..". For example,
    // "img/../x.png" is rejected, while "..x.png" is accepted.
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        if (name.substr(start, slash - start) == "..") {
            return true;
        }
        start = slash + 1;
    }
    return false;
}

// An XML or JSON description: its first character, after blanks and a byte-order mark, opens an
// element or an object.
bool isMarkup(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The three bytes are the UTF-8 byte-order mark, which may come before the first character.
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && (text[first] == '<' || text[first] == '{');
}

Texture2D* loadPage(const std::string& atlasName) {
    // The page image is loaded by its full path through the director's texture cache.
    return Director::getInstance()->getTextureCache()->addImage(atlasName);
}

} // namespace

// ---- BMFontConfiguration: creation ----

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    auto* configuration = new BMFontConfiguration();
    // finishParse either gives up the new object or autoreleases it, so the caller receives an
    // autoreleased configuration or null.
    return configuration->finishParse(configuration->parseConfigFile(fntFile));
}

BMFontConfiguration* BMFontConfiguration::createWithData(const unsigned char* bytes, std::size_t size,
                                                         const std::string& fntFile) {
    auto* configuration = new BMFontConfiguration();
    return configuration->finishParse(configuration->parseData(bytes, size, fntFile));
}

BMFontConfiguration* BMFontConfiguration::finishParse(std::unique_ptr<std::set<uint32_t>> characters) {
    // A null set means parsing failed. The creation reference is given back, and no configuration
    // is returned.
    if (!characters) {
        release();
        return nullptr;
    }
    // The set is kept even when it is empty. Later checks in FontFNT reject a font with no
    // characters.
    _characterSet = std::move(characters);
    autorelease();
    return this;
}

BMFontConfiguration::~BMFontConfiguration() {
    purgeFontDefDictionary();
    purgeKerningDictionary();
}

std::string BMFontConfiguration::getDescription() const {
    return "<BMFontConfiguration | Glyphs:" + std::to_string(_fontDefDictionary.size()) +
           " Kernings:" + std::to_string(_kerningDictionary.size()) + " | Image = " + _atlasName + ">";
}

int BMFontConfiguration::getKerningAmount(uint32_t first, uint32_t second) const {
    // A pair without an entry has an amount of 0.
    const auto it = _kerningDictionary.find(kerningKey(first, second));
    return it == _kerningDictionary.end() ? 0 : it->second;
}

// ---- BMFontConfiguration: parsing ----

std::unique_ptr<std::set<uint32_t>> BMFontConfiguration::parseConfigFile(const std::string& controlFile) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        return nullptr;
    }
    const Data data = files->getDataFromFile(files->fullPathForFilename(controlFile));
    // A file that cannot be read gives null, which keeps it out of the configuration cache.
    if (data.isNull()) {
        log("BMFontConfiguration: cannot read the bitmap font %s", controlFile.c_str());
        return nullptr;
    }
    return parseData(data.getBytes(), static_cast<std::size_t>(data.getSize()), controlFile);
}

std::unique_ptr<std::set<uint32_t>>
BMFontConfiguration::parseData(const unsigned char* data, std::size_t size, const std::string& controlFile) {
    if (data == nullptr || size == 0) {
        log("BMFontConfiguration: the bitmap font %s is empty", controlFile.c_str());
        return nullptr;
    }
    std::unique_ptr<std::set<uint32_t>> characters;
    // The three bytes "BMF" at the start select the binary form; everything else is read as text.
    if (size >= 3 && std::memcmp(data, "BMF", 3) == 0) {
        characters = parseBinaryConfigFile(data, size, controlFile);
    } else {
        // The text ends at its first NUL, as a C string would.
        const void* nul = std::memchr(data, 0, size);
        const std::string_view text(
            reinterpret_cast<const char*>(data),
            nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - data) : size);
        // A text that begins with a NUL byte counts as empty.
        if (text.empty()) {
            log("BMFontConfiguration: the bitmap font %s is empty", controlFile.c_str());
            return nullptr;
        }
        if (isMarkup(text)) {
            log("BMFontConfiguration: %s is an XML or JSON bitmap font, which is not supported (only the "
                "text and binary forms are)",
                controlFile.c_str());
            return nullptr;
        }
        characters = parseTextConfigFile(text, controlFile);
    }
    // A text description sets the name on each page line, so the last usable one wins. A binary
    // description takes the first name in its pages block.
    if (_pageCount > 1) {
        log("BMFontConfiguration: %s has %d pages; only %s is used", controlFile.c_str(), _pageCount,
            _atlasName.c_str());
    }
    return characters;
}

// A text description that holds fewer characters than its "chars count" line declares was cut short
// (a copy that stopped half way): what it holds is drawn, and the broken file is named.
std::unique_ptr<std::set<uint32_t>> BMFontConfiguration::parseTextConfigFile(std::string_view text,
                                                                             const std::string& controlFile) {
    auto characters = std::make_unique<std::set<uint32_t>>();
    int declared = 0;
    int defined = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Each line ends before its newline. The last line is read even without one, and a
        // carriage return stays at its end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The order matters: "chars c" and "char" share a prefix.
        if (line.starts_with("info face")) {
            parseInfoArguments(line);
        } else if (line.starts_with("common lineHeight")) {
            parseCommonArguments(line);
        } else if (line.starts_with("page id")) {
            parseImageFileName(line, controlFile);
        } else if (line.starts_with("chars c")) {
            // The declared count only feeds the check that the file was cut short, further down.
            readInteger(line, "count=", declared);
        } else if (line.starts_with("char")) {
            _BMFontDef definition;
            parseCharacterDefinition(line, &definition);
            addCharacter(definition, *characters);
            // Lines are counted, not distinct codes: a repeated id counts twice here but keeps one
            // dictionary entry.
            ++defined;
        } else if (line.starts_with("kerning first")) {
            parseKerningEntry(line);
        }
    }
    FileUtils* files = FileUtils::getInstance();
    // A file cut short is only reported. The characters it does hold are still returned and used.
    if (defined < declared && files != nullptr) {
        files->nameBrokenInstall(files->fullPathForFilename(controlFile),
                                 "is cut short (" + std::to_string(defined) + " of the " +
                                     std::to_string(declared) + " characters it declares)");
    }
    return characters;
}

void BMFontConfiguration::parseInfoArguments(std::string_view line) {
    // For example, "padding=1,2,3,4" sets top 1, right 2, bottom 3 and left 4. A malformed list
    // stops at the first bad part and keeps the values already read.
    std::optional<std::string_view> value = valueOf(line, "padding=");
    if (!value) {
        return;
    }
    int* const fields[] = {&_padding.top, &_padding.right, &_padding.bottom, &_padding.left};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (i > 0) {
            if (value->empty() || value->front() != ',') {
                return;
            }
            value->remove_prefix(1);
        }
        const std::optional<int> number = leadingInteger<int>(*value);
        if (!number) {
            return;
        }
        *fields[i] = *number;
    }
}

void BMFontConfiguration::parseCommonArguments(std::string_view line) {
    readInteger(line, "lineHeight=", _commonHeight);
}

void BMFontConfiguration::parseImageFileName(std::string_view line, const std::string& fntFile) {
    // Every page line is counted, even one without a quoted name.
    ++_pageCount;
    const std::size_t open = line.find('"');
    if (open == std::string_view::npos) {
        return;
    }
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) {
        return;
    }
    // The name is the text between the first two quotes, so it may contain spaces, which valueOf
    // would cut off.
    setAtlasName(line.substr(open + 1, close - open - 1), fntFile);
}

void BMFontConfiguration::parseCharacterDefinition(std::string_view line, _BMFontDef* characterDefinition) {
    // Keys missing from the line leave the definition's defaults in place.
    readInteger(line, "id=", characterDefinition->charID);
    readFloat(line, "x=", characterDefinition->rect.origin.x);
    readFloat(line, "y=", characterDefinition->rect.origin.y);
    readFloat(line, "width=", characterDefinition->rect.size.width);
    readFloat(line, "height=", characterDefinition->rect.size.height);
    readInteger(line, "xoffset=", characterDefinition->xOffset);
    readInteger(line, "yoffset=", characterDefinition->yOffset);
    readInteger(line, "xadvance=", characterDefinition->xAdvance);
}

void BMFontConfiguration::parseKerningEntry(std::string_view line) {
    int first = 0;
    int second = 0;
    int amount = 0;
    readInteger(line, "first=", first);
    readInteger(line, "second=", second);
    readInteger(line, "amount=", amount);
    // A missing code reads as 0. A negative code is converted to uint32_t before the key is built.
    addKerning(static_cast<uint32_t>(first), static_cast<uint32_t>(second), amount);
}

std::unique_ptr<std::set<uint32_t>>
BMFontConfiguration::parseBinaryConfigFile(const unsigned char* data, std::size_t size,
                                           const std::string& controlFile) {
    auto characters = std::make_unique<std::set<uint32_t>>();
    ByteReader reader(data, size);
    // "BMF" and the format version, which is not checked.
    if (!reader.skip(4)) {
        return characters;
    }
    while (reader.remaining() >= kBlockHeaderSize) {
        // Both reads succeed, because the loop condition leaves at least the five header bytes.
        const uint8_t type = *reader.readU8();
        const uint32_t blockSize = *reader.readU32LE();
        // A block that claims more bytes than remain ends the loop. The blocks read before it are
        // kept.
        const unsigned char* payload = reader.readBytes(blockSize);
        if (payload == nullptr) {
            break; // the block claims more than the file holds
        }
        switch (type) {
        case kBlockInfo:
            parseBinaryInfo(payload, blockSize);
            break;
        case kBlockCommon:
            parseBinaryCommon(payload, blockSize);
            break;
        case kBlockPages:
            parseBinaryPages(payload, blockSize, controlFile);
            break;
        case kBlockChars:
            parseBinaryCharacters(payload, blockSize, *characters);
            break;
        case kBlockKerningPairs:
            parseBinaryKerning(payload, blockSize);
            break;
        default:
            break;
        }
    }
    return characters;
}

void BMFontConfiguration::parseBinaryInfo(const unsigned char* payload, std::size_t size) {
    ByteReader block(payload, size);
    if (!block.seek(7)) {
        return;
    }
    const auto top = block.readU8();
    const auto right = block.readU8();
    const auto bottom = block.readU8();
    const auto left = block.readU8();
    // The four bytes are read in order, so once the last is present all four are. A shorter block
    // leaves _padding unchanged.
    if (!left) {
        return;
    }
    _padding = {*left, *top, *right, *bottom};
}

void BMFontConfiguration::parseBinaryCommon(const unsigned char* payload, std::size_t size) {
    ByteReader block(payload, size);
    // A block shorter than two bytes leaves the line height unchanged.
    if (const auto lineHeight = block.readU16LE()) {
        _commonHeight = *lineHeight;
    }
}

void BMFontConfiguration::parseBinaryPages(const unsigned char* payload, std::size_t size,
                                           const std::string& fntFile) {
    // The names follow each other, each ending at its NUL (the last one may run to the end of the
    // block); the first is used.
    const std::string_view names(reinterpret_cast<const char*>(payload), size);
    // The first name runs to its NUL, or to the block's end when it has none.
    const std::size_t length = std::min(names.find('\0'), size);
    setAtlasName(names.substr(0, length), fntFile);
    // Each NUL-ended name counts as one page. "a.png\0b.png" (11 bytes) counts 2: the starts are 0
    // and 6, and then 12 ends the loop.
    for (std::size_t start = 0; start < size; start = std::min(names.find('\0', start), size) + 1) {
        ++_pageCount;
    }
}

void BMFontConfiguration::parseBinaryCharacters(const unsigned char* payload, std::size_t size,
                                                std::set<uint32_t>& characters) {
    // Only whole records are read; a shorter tail at the end of the block is ignored.
    for (std::size_t at = 0; at + kCharRecordSize <= size; at += kCharRecordSize) {
        ByteReader record(payload + at, kCharRecordSize);
        _BMFontDef definition;
        // Every read falls inside the 20-byte record, so none of them fails.
        definition.charID = *record.readU32LE();
        definition.rect.origin.x = *record.readU16LE();
        definition.rect.origin.y = *record.readU16LE();
        definition.rect.size.width = *record.readU16LE();
        definition.rect.size.height = *record.readU16LE();
        // The stored 16 bits are reinterpreted as signed. For example, 0xFFFE becomes -2.
        definition.xOffset = static_cast<int16_t>(*record.readU16LE());
        definition.yOffset = static_cast<int16_t>(*record.readU16LE());
        definition.xAdvance = static_cast<int16_t>(*record.readU16LE());
        addCharacter(definition, characters);
    }
}

void BMFontConfiguration::parseBinaryKerning(const unsigned char* payload, std::size_t size) {
    for (std::size_t at = 0; at + kKerningRecordSize <= size; at += kKerningRecordSize) {
        ByteReader record(payload + at, kKerningRecordSize);
        // Each read falls inside the 10-byte record.
        const uint32_t first = *record.readU32LE();
        const uint32_t second = *record.readU32LE();
        const auto amount = static_cast<int16_t>(*record.readU16LE());
        addKerning(first, second, amount);
    }
}

void BMFontConfiguration::addCharacter(const _BMFontDef& definition, std::set<uint32_t>& characters) {
    // A later definition of the same id replaces the earlier one, and the set keeps the id once.
    _fontDefDictionary[definition.charID] = definition;
    characters.insert(definition.charID);
}

void BMFontConfiguration::addKerning(uint32_t first, uint32_t second, int amount) {
    // A repeated pair keeps the last amount read.
    _kerningDictionary[kerningKey(first, second)] = amount;
}

void BMFontConfiguration::setAtlasName(std::string_view pageFile, const std::string& fntFile) {
    // An empty name leaves the earlier atlas name in place.
    if (pageFile.empty()) {
        return;
    }
    const std::string name(pageFile);
    if (escapesFolder(pageFile)) {
        log("BMFontConfiguration: %s names the page image %s outside its folder", fntFile.c_str(),
            name.c_str());
        // A rejected name is logged, and the earlier atlas name, possibly empty, stays.
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    // The page image is resolved relative to the description file. Without FileUtils, the name is
    // kept as written.
    _atlasName = files ? files->fullPathFromRelativeFile(name, fntFile) : name;
}

// ---- configuration cache ----

BMFontConfiguration* FNTConfigLoadFile(const std::string& file) {
    if (s_configurations == nullptr) {
        s_configurations = new Map<std::string, BMFontConfiguration*>();
    }
    // Configurations are looked up by the exact string asked for, so two spellings of the same
    // path are parsed separately.
    if (BMFontConfiguration* cached = s_configurations->at(file)) {
        return cached;
    }
    BMFontConfiguration* configuration = BMFontConfiguration::create(file);
    // Failed parses are not cached, so a later request for the file parses it again.
    if (configuration != nullptr) {
        s_configurations->insert(file, configuration);
    }
    return configuration;
}

// ---- FontFNT ----

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    if (configuration == nullptr) {
        return nullptr;
    }
    // Without a page name there is no image to draw from, so no font is made.
    if (configuration->getAtlasName().empty()) {
        log("FontFNT: the bitmap font %s names no page image", fntFilePath.c_str());
        return nullptr;
    }
    // The page is loaded here so that a missing image fails before the font exists.
    // createFontAtlas loads it again through the cache.
    if (loadPage(configuration->getAtlasName()) == nullptr) {
        return nullptr; // the image loader named the file
    }
    auto* font = new FontFNT(fntFilePath, configuration, imageOffset);
    font->autorelease();
    return font;
}

void FontFNT::purgeCachedData() {
    // After this, the next FNTConfigLoadFile makes a new table and parses its file again.
    delete s_configurations;
    s_configurations = nullptr;
}

FontFNT::FontFNT(const std::string& fntFilePath, BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _fntFilePath(fntFilePath), _configuration(configuration),
      _imageOffset(imageOffset / Director::getInstance()->getContentScaleFactor()) {
    // The font keeps its own reference for its lifetime and gives it back in the destructor.
    _configuration->retain();
}

FontFNT::~FontFNT() {
    _configuration->release();
}

FontAtlas* FontFNT::createFontAtlas() {
    // The atlas is made first and released on each failure below, so a failed call leaves nothing
    // behind.
    auto* atlas = new FontAtlas(*this);
    const std::set<uint32_t>* characters = _configuration->getCharacterSet();
    const BMFontConfiguration::FontDefDictionary& definitions = _configuration->getFontDefDictionary();
    if (definitions.empty() || characters == nullptr || characters->empty()) {
        log("FontFNT: the bitmap font %s has no characters", _fntFilePath.c_str());
        atlas->release();
        return nullptr;
    }
    if (_configuration->getCommonHeight() <= 0) {
        log("FontFNT: the bitmap font %s has no line height (its common line is missing or says 0)",
            _fntFilePath.c_str());
        atlas->release();
        return nullptr;
    }
    atlas->setCommonLineHeight(static_cast<float>(_configuration->getCommonHeight()));

    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const auto& [id, definition] : definitions) {
        // An id above 0xFFFF is skipped instead of narrowed to char16_t.
        if (id > 0xFFFFu) {
            continue; // no UTF-16 unit names it; cutting it would replace a real glyph
        }
        FontLetterDefinition letter;
        letter.letterCharUTF16 = static_cast<char16_t>(id);
        letter.offsetX = definition.xOffset;
        letter.offsetY = definition.yOffset;
        // The texture position is converted to points and then shifted by the offset. For example,
        // x 64 at scale 2 with an offset of 5 points gives U = 37.
        letter.U = definition.rect.origin.x / scale + _imageOffset.x;
        letter.V = definition.rect.origin.y / scale + _imageOffset.y;
        letter.width = definition.rect.size.width / scale;
        letter.height = definition.rect.size.height / scale;
        letter.textureID = 0;
        letter.validDefinition = true;
        // The offsets and advance stay in pixels, as FontLetterDefinition keeps them.
        letter.xAdvance = definition.xAdvance;
        atlas->addLetterDefinition(letter);
    }

    // The page is fetched again by the same full path that create already loaded it from.
    Texture2D* page = loadPage(_configuration->getAtlasName());
    if (page == nullptr) {
        atlas->release();
        return nullptr;
    }
    // The atlas retains the page as texture 0.
    atlas->addTexture(page, 0);
    return atlas;
}

std::vector<int> FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text) const {
    std::vector<int> kerning(text.size(), 0);
    // Entry i holds the kerning between units i and i+1, so the last entry stays 0. For example,
    // "AV" gives [amount(A, V), 0].
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        kerning[i] = getHorizontalKerningForChars(text[i], text[i + 1]);
    }
    return kerning;
}

int FontFNT::getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const {
    // The UTF-16 units are widened to the 32-bit codes that the kerning table is keyed by.
    return _configuration->getKerningAmount(firstChar, secondChar);
}

} // namespace kovra
