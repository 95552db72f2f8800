// The root of a screen's tiled background, whose opacity reaches every tile, and the tiling rule.
#pragma once

#include "engine/math/Size.h"
#include "engine/scene/Node.h"

#include <optional>
#include <string>

// Columns and rows of tiles on each side of the window's centre.
struct TileGrid {
    int columns = 0;
    int rows = 0;
};

// The smallest columns J ≥ 1 with J·w ≥ W/2 and rows K ≥ 1 with K·h ≥ H/2. Nothing for a tile whose
// width or height is not a positive number, or for a grid of more than kMostBackgroundTiles tiles.
std::optional<TileGrid> tileGridFor(const kovra::Size& window, const kovra::Size& tile);
inline constexpr int kMostBackgroundTiles = 4096;

// Main thread only.
class BgLayerColor : public kovra::Node {
public:
    // Autoreleased, empty; null when init fails.
    static BgLayerColor* create();
    // The window tiled with the image from its centre outwards: 4·J·K sprites at local Z 1, meeting at
    // the centre, the outermost ones reaching past the edges. An image that cannot be loaded or has no
    // size gives the empty root, with a log line.
    static BgLayerColor* createTiled(const kovra::Size& window, const std::string& tileFile);

    // Every child first, in child order, then the root itself.
    void setOpacity(uint8_t opacity) override;
};
