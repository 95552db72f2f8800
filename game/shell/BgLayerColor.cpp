// The tiled background.
#include "game/shell/BgLayerColor.h"

#include "engine/core/Log.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ChildWalk.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace kovra;

namespace {

// The smallest count n ≥ 1 with n·part ≥ whole, for a positive part.
int countCovering(float whole, float part) {
    // The quotient is capped at a million before the int cast. A huge or infinite quotient
    // therefore cannot overflow.
    const double needed = std::ceil(static_cast<double>(whole) / part);
    // A zero, negative or NaN whole still yields at least 1.
    int count = std::max(1, static_cast<int>(std::min(needed, 1.0e6)));
    // The quotient may round either way; the product decides.
    while (count > 1 && static_cast<double>(count - 1) * part >= whole) {
        --count;
    }
    while (static_cast<double>(count) * part < whole) {
        ++count;
    }
    return count;
}

bool isPositive(float value) {
    // Rejects NaN and infinity as well as zero and negatives.
    return std::isfinite(value) && value > 0.0f;
}

// One tile: the anchor's corner at the point.
void addTile(Node* root, Texture2D* texture, const Vec2& anchor, const Vec2& point) {
    // A tile whose sprite cannot be made is left out and the rest still tile.
    if (Sprite* tile = Sprite::createWithTexture(texture)) {
        tile->setAnchorPoint(anchor);
        tile->setPosition(point);
        root->addChild(tile, 1);
    }
}

} // namespace

std::optional<TileGrid> tileGridFor(const Size& window, const Size& tile) {
    // The window only needs to be finite; a zero or negative side still gets one column or row.
    if (!isPositive(tile.width) || !isPositive(tile.height) || !std::isfinite(window.width) ||
        !std::isfinite(window.height)) {
        return std::nullopt;
    }
    const TileGrid grid{countCovering(window.width / 2, tile.width),
                        countCovering(window.height / 2, tile.height)};
    // The product is taken in long long so it cannot overflow int. It counts four sprites per
    // cell, one per quadrant. Example: a 1024×768 window with 100×100 tiles gives 6 columns and 4
    // rows, which is 96 sprites.
    if (static_cast<long long>(grid.columns) * grid.rows * 4 > kMostBackgroundTiles) {
        return std::nullopt;
    }
    return grid;
}

BgLayerColor* BgLayerColor::create() {
    auto* root = new (std::nothrow) BgLayerColor();
    // A failed init deletes the object and returns null.
    if (root != nullptr && root->init()) {
        root->autorelease();
        return root;
    }
    delete root;
    return nullptr;
}

BgLayerColor* BgLayerColor::createTiled(const Size& window, const std::string& tileFile) {
    BgLayerColor* root = create();
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(tileFile);
    // The probe sprite only measures the tile in points through its bounding box; it is never
    // added.
    Sprite* probe = texture != nullptr ? Sprite::createWithTexture(texture) : nullptr;
    // A failed root returns null, while a failed texture returns the empty root.
    if (root == nullptr || probe == nullptr) {
        log("BgLayerColor: the tile %s cannot be loaded; the background stays empty", tileFile.c_str());
        return root;
    }
    const Size tile = probe->getBoundingBox().size;
    const std::optional<TileGrid> grid = tileGridFor(window, tile);
    if (!grid) {
        log("BgLayerColor: a tile of %gx%g cannot cover %gx%g; the background stays empty", tile.width,
            tile.height, window.width, window.height);
        return root;
    }
    const Vec2 centre(window.width / 2, window.height / 2);
    for (int column = 0; column < grid->columns; ++column) {
        for (int row = 0; row < grid->rows; ++row) {
            const float dx = static_cast<float>(column) * tile.width;
            const float dy = static_cast<float>(row) * tile.height;
            // Each cell places four mirrored tiles, each anchored by the corner nearest the
            // centre. The row-0, column-0 tiles therefore meet exactly at the centre.
            addTile(root, texture, Vec2::ANCHOR_TOP_RIGHT, Vec2(centre.x - dx, centre.y - dy));
            addTile(root, texture, Vec2::ANCHOR_BOTTOM_RIGHT, Vec2(centre.x - dx, centre.y + dy));
            addTile(root, texture, Vec2::ANCHOR_TOP_LEFT, Vec2(centre.x + dx, centre.y - dy));
            addTile(root, texture, Vec2::ANCHOR_BOTTOM_LEFT, Vec2(centre.x + dx, centre.y + dy));
        }
    }
    return root;
}

void BgLayerColor::setOpacity(uint8_t opacity) {
    walkChildren(getChildren(), [opacity](Node* child) {
        child->setOpacity(opacity);
        return false;
    });
    // The root's own opacity is set after every child.
    Node::setOpacity(opacity);
}
