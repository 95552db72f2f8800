// The game's dressing page: the host's --demo-game dressing option.
#pragma once

#include "engine/math/Rect.h"
#include "engine/scene/Layer.h"
#include "game/shell/EquippedItems.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace kovra {
class Scene;
namespace skel {
class SkeletonAnimation;
}
} // namespace kovra

// One figure of the page: its caption, what it wears and the slots that shows off.
struct DressingCell {
    const char* caption;
    EquippedItems outfit;
    std::vector<std::string_view> dressedSlots;
};

// Bare first, then one figure per outfit slot (the torso's front, back and both), then everything.
const std::vector<DressingCell>& dressingCells();

// The figure in two rows of five on the tiled background, each dressed as its cell says and captioned,
// standing in its ready pose. Built after the game's start-up (it reads the skeleton cache).
class DressingDemoScene : public kovra::Layer {
public:
    // A scene holding the page; null when it cannot be built.
    static kovra::Scene* createScene();
    static DressingDemoScene* create();
    bool init() override;

    // In cell order.
    const std::vector<kovra::skel::SkeletonAnimation*>& figures() const { return _figures; }
    // Where the region in the cell's figure's slot is drawn, in design points, as of the figure's last
    // update; empty when the slot shows no region.
    kovra::Rect slotBox(std::size_t cell, std::string_view slot) const;

private:
    void addTitle();
    void addCell(std::size_t index, const DressingCell& cell, float figureScale, float figureFoot);

    std::vector<kovra::skel::SkeletonAnimation*> _figures; // children
};
