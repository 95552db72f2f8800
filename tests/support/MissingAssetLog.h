// The log lines with which the engine and the game tell of an asset they could not find or read: a
// frame, an image, a font or a glyph, a skeleton, its atlas or an animation, a sound or the music, a
// particle list. A run that should find everything fails on any of them.
#pragma once

#include "tests/support/LogCapture.h"

#include <string>
#include <string_view>
#include <vector>

namespace kovra::test {

// The fixed part of each such line, as the code logs it.
inline constexpr std::string_view kMissingAssetTexts[] = {
    // Images and sprite frames
    "TextureCache: cannot find ",
    "TextureCache: cannot make a texture of ",
    "Image: cannot read ",
    "SpriteFrameCache: no sprite frame named ",
    "is missing or has no frames",
    "not loaded, its texture is missing",
    "Sprite::initWithSpriteFrame: refused a null frame",
    "Sprite::setSpriteFrame: refused a null frame",
    "Sprite::setDisplayFrameWithAnimationName: no animation named ",
    "BgLayerColor: the tile ",
    "CreditsLayer: ",
    // Fonts and glyphs
    "BMFontConfiguration: cannot read the bitmap font ",
    "FontFNT: the bitmap font ",
    "DoubleLabel: the fonts ",
    "can't find letter definition in font file",
    "LabelAtlas: cannot read the character map ",
    // Skeletons, their atlases and animations
    "Skeleton: file not found: ",
    "Skeleton: unable to read ",
    "Skeleton: invalid atlas ",
    "Skeleton: skeleton data missing",
    "Skeleton: Animation not found: ",
    "SkeletonCache: skeleton file ",
    "SkeletonCache: atlas ",
    "EquipperNode: the figure has no attachment ",
    "ShootButton: no skeleton data for ",
    "FrontEndScene: no preview figure",
    "PlayerCharacter: the figure cannot be built",
    "cannot be built from ",
    "GameScene: no figure ",
    "GameScene: no logo ",
    // Pieces of screens made of several files
    "StoreItem: a part of the tile is missing",
    "KovraPopup: a part of the popup is missing",
    // Sounds and music
    "Sound file ",
    "KAStreamingPlayer: cannot open music file ",
    // Particles
    "ParticleSystem: cannot read the particle list ",
    // Any file of the game's own that is there but cannot be used
    "; the install is broken",
};

// The captured lines that tell of a missing or unreadable asset, in order.
inline std::vector<std::string> missingAssetLines(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        for (const std::string_view text : kMissingAssetTexts) {
            if (line.find(text) != std::string::npos) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

inline std::vector<std::string> missingAssetLines(const LogCapture& logs) {
    return missingAssetLines(logs.lines());
}

} // namespace kovra::test
