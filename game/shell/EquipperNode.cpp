// Dressing a figure from the dressing tables.
#include "game/shell/EquipperNode.h"

#include "engine/core/Log.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/Slot.h"
#include "game/shell/DressingTables.h"

#include <new>
#include <span>
#include <string>

using namespace kovra;

namespace {

// The row of the table an index selects: above the table the default (0), negative none (-1).
int rowFor(int index, std::size_t tableSize) {
    // With a 16-row table, 5 gives row 5, 20 falls back to row 0, and -3 gives -1, which callers
    // treat as "change nothing".
    if (index < 0) {
        return -1;
    }
    return index < static_cast<int>(tableSize) ? index : 0;
}

// Callers test the row first, so a negative index with a null figure returns without a log line.
bool isFigure(const skel::SkeletonAnimation* figure) {
    if (figure == nullptr) {
        log("EquipperNode: no figure to dress");
        return false;
    }
    return true;
}

// Puts the attachment into the slot, or empties the slot for "". A slot or attachment the figure
// lacks leaves the slot as it was.
void dressSlot(skel::SkeletonAnimation* figure, std::string_view slotName, std::string_view attachment) {
    // Emptying finds the slot and clears it directly, and a missing slot is silently skipped
    // there. Only a failed named attachment is logged.
    const std::string slot(slotName);
    if (attachment.empty()) {
        if (skSlot* found = figure->findSlot(slot)) {
            skSlot_setAttachment(found, nullptr);
        }
        return;
    }
    if (!figure->setAttachment(slot, std::string(attachment))) {
        log("EquipperNode: the figure has no attachment %.*s in slot %s; the slot is left as it was",
            static_cast<int>(attachment.size()), attachment.data(), slot.c_str());
    }
}

// Serves the four single-slot categories. The table's own size bounds the index, so adding rows to
// a table needs no change here.
void dressFromTable(int index, skel::SkeletonAnimation* figure, std::string_view slot,
                    std::span<const std::string_view> table) {
    const int row = rowFor(index, table.size());
    if (row >= 0 && isFigure(figure)) {
        dressSlot(figure, slot, table[static_cast<std::size_t>(row)]);
    }
}

} // namespace

EquipperNode* EquipperNode::create() {
    auto* node = new (std::nothrow) EquipperNode();
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool EquipperNode::init() {
    return Node::init();
}

// Each category is dressed on its own, so a bad index or a missing attachment in one does not stop
// the rest. A null figure can log up to seven times.
void EquipperNode::equipAll(EquippedItems outfit, skel::SkeletonAnimation* figure) {
    equipWeapon(outfit.weapon, figure);
    equipHat(outfit.hat, figure);
    equipHair(outfit.hair, figure);
    equipFace(outfit.face, figure);
    equipGlasses(outfit.glasses, figure);
    equipTorso(outfit.torso, figure);
    equipShoes(outfit.shoes, figure);
}

void EquipperNode::equipWeapon(int index, skel::SkeletonAnimation* figure) {
    // Rows run up to kHighestWeaponIndex, past the pose table. For example, 9 falls back to 0 and
    // plays "ready". Indices 5 and 6 pass rowFor but fail the size check and return, leaving the
    // running animation alone.
    const int row = rowFor(index, kHighestWeaponIndex + 1);
    if (row < 0 || row >= static_cast<int>(kWeaponReadyPoses.size()) || !isFigure(figure)) {
        return;
    }
    // A looping pose on track 0 replaces whatever track 0 was playing.
    figure->setAnimation(0, std::string(kWeaponReadyPoses[static_cast<std::size_t>(row)]), true);
}

void EquipperNode::equipHat(int index, skel::SkeletonAnimation* figure) {
    dressFromTable(index, figure, kHatSlot, kHatAttachments);
}

void EquipperNode::equipHair(int index, skel::SkeletonAnimation* figure) {
    dressFromTable(index, figure, kHairSlot, kHairAttachments);
}

void EquipperNode::equipFace(int index, skel::SkeletonAnimation* figure) {
    dressFromTable(index, figure, kFaceSlot, kFaceAttachments);
}

void EquipperNode::equipGlasses(int index, skel::SkeletonAnimation* figure) {
    dressFromTable(index, figure, kGlassesSlot, kGlassesAttachments);
}

void EquipperNode::equipTorso(int index, skel::SkeletonAnimation* figure) {
    // Uses the same row rule as the other tables, but writes both slots. An empty side clears its
    // slot, so changing torsos leaves no piece of the previous one behind.
    const int row = rowFor(index, kTorsoAttachments.size());
    if (row < 0 || !isFigure(figure)) {
        return;
    }
    const TorsoAttachments& pieces = kTorsoAttachments[static_cast<std::size_t>(row)];
    dressSlot(figure, kTorsoFrontSlot, pieces.front);
    dressSlot(figure, kTorsoBackSlot, pieces.back);
}

void EquipperNode::equipShoes(int index, skel::SkeletonAnimation* figure) {
    const int row = rowFor(index, kShoeAttachments.size());
    if (row < 0 || !isFigure(figure)) {
        return;
    }
    // Both feet take the same name. A foot slot without an attachment of that name logs and keeps
    // its previous attachment.
    const std::string_view shoe = kShoeAttachments[static_cast<std::size_t>(row)];
    dressSlot(figure, kLeftFootSlot, shoe);
    dressSlot(figure, kRightFootSlot, shoe);
}
