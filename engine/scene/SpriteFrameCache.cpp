// Sprite-frame cache: sheet reading in formats 0 to 3, aliases, and the sheets already loaded.
#include "engine/scene/SpriteFrameCache.h"

#include "engine/core/Log.h"
#include "engine/math/StringForms.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"

#include <cmath>
#include <new>

namespace kovra {
namespace {

// Only the initial reservation of the frame and alias tables; they grow past it.
constexpr ssize_t kInitialEntries = 20;
// Sheets declare formats 0 to this value; higher ones are refused.
constexpr int kLastFormat = 3;

// The value under the key; a missing key reads as the empty value (0, false, "").
const Value& valueAt(const ValueMap& map, const std::string& key) {
    const auto it = map.find(key);
    return it != map.end() ? it->second : Value::Null;
}

// The containers under the key; empty when the key is missing or holds another kind.
const ValueMap& mapAt(const ValueMap& map, const std::string& key) {
    const Value& value = valueAt(map, key);
    // Returns a shared empty map, so callers can iterate without checking.
    return value.getType() == Value::Type::MAP ? value.asValueMap() : ValueMapNull;
}

const ValueVector& vectorAt(const ValueMap& map, const std::string& key) {
    const Value& value = valueAt(map, key);
    return value.getType() == Value::Type::VECTOR ? value.asValueVector() : ValueVectorNull;
}

// "metadata" / "format"; 0 when either is absent.
int formatOf(const ValueMap& sheet) {
    return valueAt(mapAt(sheet, "metadata"), "format").asInt();
}

// A name from a data file stays inside the sheet's folder tree: no absolute path, no ".." part.
bool staysInsideFolder(const std::string& name) {
    // A leading slash marks an absolute path.
    if (!name.empty() && name.front() == '/') {
        return false;
    }
    size_t start = 0;
    // The <= lets the part after the last slash, or an empty name, be checked too: "a/../b" fails
    // on its second part, while "a..b" and "a/b.." pass since only an exact ".." part is refused.
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        const size_t end = slash == std::string::npos ? name.size() : slash;
        if (name.compare(start, end - start, "..") == 0) {
            return false;
        }
        // Moves past the slash; after the last part start exceeds the size and the loop ends.
        start = end + 1;
    }
    return true;
}

// The sheet's name with the extension of its last path component replaced by ".png".
std::string derivedTextureName(const std::string& plist) {
    const size_t slash = plist.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = plist.rfind('.');
    // A dot only before the last slash belongs to a folder: "dir.v2/hero" gives "dir.v2/hero.png",
    // while "sheets/hero.plist" gives "sheets/hero.png".
    if (dot == std::string::npos || dot < nameStart) {
        return plist + ".png";
    }
    return plist.substr(0, dot) + ".png";
}

// The texture's path for the sheet, or the empty string (logged) when its name is refused.
std::string texturePathFor(const ValueMap& sheet, const std::string& plist) {
    const std::string textureName = valueAt(mapAt(sheet, "metadata"), "textureFileName").asString();
    if (textureName.empty()) {
        // No texture named in the metadata: the sheet's own name with a .png extension.
        return derivedTextureName(plist);
    }
    if (!staysInsideFolder(textureName)) {
        log("SpriteFrameCache: sprite sheet %s names texture %s outside its folder", plist.c_str(),
            textureName.c_str());
        return std::string();
    }
    // A named texture is resolved relative to the sheet's file.
    return FileUtils::getInstance()->fullPathFromRelativeFile(textureName, plist);
}

} // namespace

SpriteFrameCache* SpriteFrameCache::s_sharedCache = nullptr;

SpriteFrameCache* SpriteFrameCache::getInstance() {
    // Created on first use; if allocation fails the call returns null and the next call tries
    // again.
    if (s_sharedCache == nullptr) {
        s_sharedCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedCache != nullptr) {
            s_sharedCache->init();
        }
    }
    return s_sharedCache;
}

void SpriteFrameCache::destroyInstance() {
    if (s_sharedCache != nullptr) {
        // The next getInstance builds a fresh, empty cache.
        s_sharedCache->release();
        s_sharedCache = nullptr;
    }
}

SpriteFrameCache::~SpriteFrameCache() = default;

bool SpriteFrameCache::init() {
    _spriteFrames.reserve(kInitialEntries);
    _spriteFramesAliases.reserve(static_cast<size_t>(kInitialEntries));
    _loadedFileNames.clear();
    return true;
}

// ---- Sheets ----

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    // A sheet already read returns true at once, without touching the disk.
    if (isSpriteFramesWithFileLoaded(plist)) {
        return true;
    }
    FileUtils* files = FileUtils::getInstance();
    // Without FileUtils the sheet reads as an empty map and is refused below.
    const ValueMap sheet =
        files != nullptr ? files->getValueMapFromFile(files->fullPathForFilename(plist)) : ValueMap();
    // A frames entry that is not a map counts as empty too.
    if (mapAt(sheet, "frames").empty()) {
        log("SpriteFrameCache: sprite sheet %s is missing or has no frames", plist.c_str());
        return false;
    }
    const std::string texturePath = texturePathFor(sheet, plist);
    // A refused texture name has been logged already.
    if (texturePath.empty()) {
        return false;
    }
    TextureCache* textures = Director::getInstance()->getTextureCache();
    Texture2D* texture = textures != nullptr ? textures->addImage(texturePath) : nullptr;
    if (texture == nullptr) {
        log("SpriteFrameCache: sprite sheet %s not loaded, its texture is missing", plist.c_str());
        return false;
    }
    // A refused format leaves the file unrecorded, so a later call reads it again.
    if (!addSpriteFramesWithDictionary(sheet, texture)) {
        return false;
    }
    // Recorded only after the frames were added.
    _loadedFileNames.insert(plist);
    return true;
}

bool SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture) {
    const int format = formatOf(dictionary);
    // Format 4, or any negative value, refuses the whole sheet before any frame is added.
    if (format < 0 || format > kLastFormat) {
        log("SpriteFrameCache: sprite sheet format %d is not one of 0 to %d", format, kLastFormat);
        return false;
    }
    for (const auto& [name, entry] : mapAt(dictionary, "frames")) {
        // A name already cached keeps its frame: the first sheet to define a name wins, and its
        // aliases are not reread.
        if (_spriteFrames.at(name) != nullptr) {
            continue;
        }
        if (entry.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: skipped sprite frame %s, which is not a dictionary", name.c_str());
            continue;
        }
        SpriteFrame* frame = frameFromDictionary(entry.asValueMap(), format, texture);
        // A frame that could not be allocated is skipped.
        if (frame == nullptr) {
            continue;
        }
        // Only format 3 carries aliases, recorded before the frame is inserted.
        if (format == kLastFormat) {
            recordAliases(entry.asValueMap(), name);
        }
        _spriteFrames.insert(name, frame);
    }
    return true;
}

SpriteFrame* SpriteFrameCache::frameFromDictionary(const ValueMap& frame, int format, Texture2D* texture) {
    const auto at = [&frame](const char* key) -> const Value& {
        return valueAt(frame, key);
    };
    switch (format) {
    case 0: {
        // Format 0 stores plain numbers; it has no rotation.
        const Rect rect(at("x").asFloat(), at("y").asFloat(), at("width").asFloat(), at("height").asFloat());
        const Vec2 offset(at("offsetX").asFloat(), at("offsetY").asFloat());
        // Read as integers with the sign dropped; through float, so that the lowest integer has a size.
        const Size original(std::fabs(static_cast<float>(at("originalWidth").asInt())),
                            std::fabs(static_cast<float>(at("originalHeight").asInt())));
        return SpriteFrame::createWithTexture(texture, rect, false, offset, original);
    }
    case 1:
    case 2:
        // Formats 1 and 2 store rect, offset and size as strings; only format 2 may be rotated.
        return SpriteFrame::createWithTexture(
            texture, RectFromString(at("frame").asString()), format == 2 && at("rotated").asBool(),
            PointFromString(at("offset").asString()), SizeFromString(at("sourceSize").asString()));
    default: {
        const Rect textureRect = RectFromString(at("textureRect").asString());
        // Format 3 takes only the origin from textureRect and the size from spriteSize.
        const Rect rect(textureRect.origin, SizeFromString(at("spriteSize").asString()));
        return SpriteFrame::createWithTexture(texture, rect, at("textureRotated").asBool(),
                                              PointFromString(at("spriteOffset").asString()),
                                              SizeFromString(at("spriteSourceSize").asString()));
    }
    }
}

void SpriteFrameCache::recordAliases(const ValueMap& frame, const std::string& name) {
    for (const Value& alias : vectorAt(frame, "aliases")) {
        const std::string aliasName = alias.asString();
        if (!aliasName.empty()) {
            // An alias already mapped is pointed at the latest frame name.
            _spriteFramesAliases[aliasName] = Value(name);
        }
    }
}

// ---- Lookups ----

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    // A direct name is tried first; an alias is used only when no frame has that name.
    SpriteFrame* frame = _spriteFrames.at(name);
    if (frame == nullptr) {
        const std::string target = valueAt(_spriteFramesAliases, name).asString();
        if (!target.empty()) {
            // An alias whose target frame is not cached still yields null and the log line.
            frame = _spriteFrames.at(target);
        }
    }
    if (frame == nullptr) {
        log("SpriteFrameCache: no sprite frame named %s", name.c_str());
    }
    return frame;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    // Keyed by the name exactly as passed, not by its full path.
    return _loadedFileNames.count(plist) != 0;
}

} // namespace kovra
