// The session table: ids that find their session, never 0, and that find nothing once their session
// is gone, even when its slot holds another.
#include "svc/server/SessionTable.h"

#include <gtest/gtest.h>

#include <set>

namespace kovra::svc {
namespace {

TEST(SessionTable, EachOpenSessionIsFoundByItsIdAndNoneBy0) {
    SessionTable table;
    std::set<SessionId> ids;
    for (int i = 0; i < 5; ++i) {
        ids.insert(table.open().id);
    }
    EXPECT_EQ(ids.size(), 5u);
    // The set removes duplicates, so a size of five means the five opened ids all differ, and none
    // of them may be 0.
    EXPECT_FALSE(ids.contains(0));
    EXPECT_EQ(table.size(), 5u);
    for (SessionId id : ids) {
        ASSERT_NE(table.find(id), nullptr);
        EXPECT_EQ(table.find(id)->id, id);
    }
    EXPECT_EQ(table.find(0), nullptr);
    // This id names slot 99, which no session of these five is shown to hold, so the lookup must
    // find nothing.
    EXPECT_EQ(table.find(makeSessionId(99, 1)), nullptr);
}

TEST(SessionTable, AnIdOutlivedByItsSessionFindsNothingWhenTheSlotIsReused) {
    SessionTable table;
    const SessionId first = table.open().id;
    const SessionId gone = table.open().id;
    table.erase(gone);
    EXPECT_EQ(table.find(gone), nullptr);
    EXPECT_EQ(table.size(), 1u);

    // The next open takes the slot that the erase freed but gives it a new id, so the old id keeps
    // finding nothing.
    const SessionId reused = table.open().id;
    EXPECT_EQ(slotOf(reused), slotOf(gone));
    EXPECT_NE(reused, gone);
    EXPECT_EQ(table.find(gone), nullptr);
    EXPECT_EQ(table.find(reused)->id, reused);
    // Erasing by the stale id must leave the slot's new session in place.
    table.erase(gone);
    EXPECT_NE(table.find(reused), nullptr) << "erasing a gone id leaves the slot's new session";
    EXPECT_NE(table.find(first), nullptr);
    EXPECT_EQ(table.size(), 2u);
}

TEST(SessionTable, ForEachVisitsTheOpenSessionsInSlotOrder) {
    SessionTable table;
    std::vector<SessionId> opened;
    for (int i = 0; i < 4; ++i) {
        opened.push_back(table.open().id);
    }
    // Erasing the second session leaves a gap, and forEach must skip it while keeping the other
    // sessions in their order.
    table.erase(opened[1]);
    std::vector<SessionId> visited;
    table.forEach([&](const Session& session) { visited.push_back(session.id); });
    EXPECT_EQ(visited, (std::vector<SessionId>{opened[0], opened[2], opened[3]}));
}

} // namespace
} // namespace kovra::svc
