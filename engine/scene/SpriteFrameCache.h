// SpriteFrameCache: the process-wide table of sprite frames by name, filled from sprite-sheet
// property lists.
#pragma once

#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/scene/SpriteFrame.h"

#include <set>
#include <string>

namespace kovra {

class Texture2D;

// A sheet is a property list with a "frames" dictionary (frame name → frame dictionary) and an
// optional "metadata" dictionary giving the format (0 to 3) and the texture's file, relative to the
// sheet. Without a texture file name the texture is the sheet's name with the extension of its last
// path component replaced by ".png" (or ".png" appended when it has none). The first sheet that
// defines a frame name keeps it.
//
// Failures are logged once, naming what is missing: a sheet that is missing, has no frames or is of
// an unknown format, a texture that cannot be loaded, a texture file name that leaves the sheet's
// folder tree, and a frame name that nothing defines. A sheet is remembered as loaded only once its
// frames are in, so a later call can load it. Main thread only.
class SpriteFrameCache : public Ref {
public:
    // Built on first use.
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    ~SpriteFrameCache() override;
    bool init();

    // True when the sheet's frames are in the cache (added now or before); false, logged, otherwise.
    bool addSpriteFramesWithFile(const std::string& plist);
    // Adds the frames of a sheet's dictionary over the texture; names already stored are skipped.
    // False, logged, for a format outside 0 to 3 (nothing is added then).
    bool addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);
    // The frame stored under the name, or under the frame name an alias records for it; null, logged,
    // when there is none.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // Whether the sheet of this name (as given) was loaded.
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

private:
    SpriteFrameCache() = default;

    // The frame of the dictionary's entry in the format, or null.
    static SpriteFrame* frameFromDictionary(const ValueMap& frame, int format, Texture2D* texture);
    void recordAliases(const ValueMap& frame, const std::string& name);

    static SpriteFrameCache* s_sharedCache;

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases; // alias → frame name (a string value)
    std::set<std::string> _loadedFileNames;
};

} // namespace kovra
