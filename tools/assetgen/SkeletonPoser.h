// Skeleton files posed by the engine's skeleton runtime and drawn in software from their atlas
// pages, for the contact sheets: no GL needed.
#pragma once

#include "tools/assetgen/Bitmap.h"

#include <map>
#include <string>
#include <vector>

namespace kovra {
struct skAtlas;
struct skAtlasRegion;
struct skSkeleton;
struct skSkeletonData;
} // namespace kovra

namespace kovra::assetgen {

class SkeletonPoser {
public:
    // The atlas is read once; its pages are decoded into bitmaps instead of textures.
    SkeletonPoser(const std::string& atlasPath, std::string jsonFolder);
    ~SkeletonPoser();
    SkeletonPoser(const SkeletonPoser&) = delete;
    SkeletonPoser& operator=(const SkeletonPoser&) = delete;

    // Reads "<jsonFolder>/<file>" with the atlas; false, with a log line, when it cannot.
    bool load(const std::string& file);
    std::vector<std::string> animationNames() const;
    float duration(const std::string& animation) const;
    // The loaded skeleton at the time of the animation (the set-up pose for an empty name) in a
    // square picture, at one scale for all pictures of the file: the set-up pose fills about half.
    Bitmap draw(const std::string& animation, float time, int size);

private:
    void unload();
    void pose(const std::string& animation, float time);
    const Bitmap& regionImage(const skAtlasRegion* region);

    std::string _jsonFolder;
    skAtlas* _atlas = nullptr;
    skSkeletonData* _data = nullptr;
    skSkeleton* _skeleton = nullptr;
    float _scale = 1.0f;   // skeleton units to picture pixels
    float _centreX = 0.0f; // skeleton point drawn at the picture's centre
    float _centreY = 0.0f;
    std::map<const skAtlasRegion*, Bitmap> _regions; // cut out of their pages once
};

} // namespace kovra::assetgen
