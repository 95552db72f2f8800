// What the game relies on of skeleton nodes over the cached data: an unknown animation is logged and
// changes nothing, attachments are set only when slot and attachment exist, and updating by 0 poses
// the skeleton.
#include "engine/skeleton/Attachment.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Slot.h"
#include "engine/skeleton/SlotData.h"
#include "game/shell/AppDelegate.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// SetUp launches the game so its skeleton data can be fetched. It then builds one node from that
// data for each test.
class SkeletonContract : public GameTest {
protected:
    void SetUp() override {
        game.launch();
        data = game.app().getSkeletonData("playButton.json");
        ASSERT_NE(data, nullptr);
        node = skel::SkeletonAnimation::createWithData(data);
        ASSERT_NE(node, nullptr);
    }

    // Data held by the app. The tests read it but never free it.
    skSkeletonData* data = nullptr;
    skel::SkeletonAnimation* node = nullptr;
};

TEST_F(SkeletonContract, AnUnknownAnimationIsLoggedAndChangesNothing) {
    // A known animation is set first, so the failed calls below can be shown not to replace it.
    skTrackEntry* shot = node->setAnimation(0, "shot", false);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(node->setAnimation(0, "noSuchAnimation", true), nullptr);
    EXPECT_EQ(node->addAnimation(0, "noSuchAnimation", true), nullptr);
    // Each of the two failed calls writes the same log line once.
    EXPECT_EQ(game.logs().count("Skeleton: Animation not found: noSuchAnimation"), 2);
    EXPECT_EQ(node->getCurrent(0), shot);
}

TEST_F(SkeletonContract, AttachmentsAreSetOnlyWhenSlotAndAttachmentExist) {
    const skSlotData* shown = nullptr;
    // Stops at the first slot whose setup data names an attachment. Only such a slot has one shown
    // from the start.
    for (int i = 0; i < data->slotsCount && shown == nullptr; ++i) {
        if (data->slots[i]->attachmentName != nullptr) {
            shown = data->slots[i];
        }
    }
    ASSERT_NE(shown, nullptr);
    skSlot* slot = node->findSlot(shown->name);
    ASSERT_NE(slot, nullptr);
    skAttachment* before = slot->attachment;
    ASSERT_NE(before, nullptr);
    // An unknown attachment name, and then an unknown slot name, each return false and leave the
    // slot's attachment as it was.
    EXPECT_FALSE(node->setAttachment(shown->name, "noSuchAttachment"));
    EXPECT_FALSE(node->setAttachment("noSuchSlot", shown->attachmentName));
    EXPECT_EQ(slot->attachment, before);
    EXPECT_TRUE(node->setAttachment(shown->name, shown->attachmentName));
    // Setting the slot's own setup attachment succeeds and yields the same attachment object as
    // before.
    EXPECT_EQ(slot->attachment, before);
    EXPECT_EQ(node->findSlot("noSuchSlot"), nullptr);
    EXPECT_EQ(node->findBone("noSuchBone"), nullptr);
}

TEST_F(SkeletonContract, UpdatingByZeroPosesTheSkeletonForLayout) {
    node->setAnimation(0, "shot", false);
    // An update by 0 applies the animation's pose without advancing time, which gives the bounding
    // box a size.
    node->update(0.0f);
    const Rect box = node->getBoundingBox();
    EXPECT_GT(box.size.width, 0.0f);
    EXPECT_GT(box.size.height, 0.0f);
}

} // namespace
} // namespace kovra::test
