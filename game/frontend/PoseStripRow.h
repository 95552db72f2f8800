// One row of the front end's pose strips: tiles side by side that drift along and wrap round, every
// tile placed from one shared offset so that the row never opens a gap however long it runs.
#pragma once

#include <cmath>

struct PoseStripRow {
    float tileWidth = 0.0f;
    int tileCount = 0;
    float direction = 1.0f; // 1 drifts right, -1 left
    float offset = 0.0f;    // 0 to the row's length

    float length() const { return tileWidth * static_cast<float>(tileCount); }

    // Moves the row by the step along its direction; any step wraps, however large.
    void advance(float step) {
        const float rowLength = length();
        if (!(rowLength > 0.0f) || !std::isfinite(step)) {
            return;
        }
        offset = std::fmod(offset + direction * step, rowLength);
        if (offset < 0.0f) {
            offset += rowLength;
        }
    }

    // The centre x of tile i: at rest w/2 + i·w, moved by the offset and wrapped into
    // (-w/2, length - w/2], so a tile leaving one end enters at the other.
    float tileX(int index) const {
        const float rowLength = length();
        if (!(rowLength > 0.0f)) {
            return 0.0f;
        }
        const float half = tileWidth / 2;
        float x = std::fmod(tileWidth * static_cast<float>(index) + offset, rowLength);
        if (x < 0.0f) {
            x += rowLength;
        }
        const float centre = x + half;
        return centre > rowLength - half ? centre - rowLength : centre;
    }
};

// Tiles for a row over the visible width: added while the last one's centre is left of
// visibleWidth + tileWidth, so the row reaches a tile past the right edge. None for a tile width that
// is not a positive number; at most kMaxPoseStripTiles.
inline constexpr int kMaxPoseStripTiles = 256;

inline int poseStripTileCount(float visibleWidth, float tileWidth) {
    if (!(tileWidth > 0.0f) || !std::isfinite(tileWidth) || !std::isfinite(visibleWidth)) {
        return 0;
    }
    int count = 0;
    float lastX = 0.0f;
    do {
        lastX = tileWidth / 2 + tileWidth * static_cast<float>(count);
        ++count;
    } while (lastX < visibleWidth + tileWidth && count < kMaxPoseStripTiles);
    return count;
}
