// A line of sessions by slot: its order as they are put at the back, moved there again and taken out,
// and an id whose slot holds another session found nowhere in it.
#include "svc/server/SessionLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra::svc {
namespace {

std::vector<SessionId> inOrder(const SessionLine& line) {
    std::vector<SessionId> ids;
    for (SessionId id = line.front(); id != 0; id = line.after(id)) {
        ids.push_back(id);
    }
    return ids;
}

TEST(SessionLine, KeepsTheOrderSessionsWerePutAtTheBack) {
    const SessionId a = makeSessionId(0, 1);
    const SessionId b = makeSessionId(5, 1);
    const SessionId c = makeSessionId(2, 3);
    SessionLine line;
    EXPECT_EQ(line.front(), 0u);
    for (SessionId id : {a, b, c}) {
        line.pushBack(id);
    }
    EXPECT_EQ(inOrder(line), (std::vector<SessionId>{a, b, c}));
    line.pushBack(a);
    EXPECT_EQ(inOrder(line), (std::vector<SessionId>{b, c, a})) << "put at the back again";
    line.remove(c);
    EXPECT_EQ(inOrder(line), (std::vector<SessionId>{b, a}));
    line.remove(c);
    line.remove(makeSessionId(5, 2));
    EXPECT_EQ(inOrder(line), (std::vector<SessionId>{b, a}))
        << "one not in the line, or of another generation";
    EXPECT_FALSE(line.contains(makeSessionId(5, 2)));
    EXPECT_EQ(line.after(makeSessionId(5, 2)), 0u);
    EXPECT_EQ(line.size(), 2u);
    line.remove(b);
    line.remove(a);
    EXPECT_EQ(line.front(), 0u);
    EXPECT_EQ(line.size(), 0u);
    line.pushBack(c);
    EXPECT_EQ(inOrder(line), (std::vector<SessionId>{c}));
}

} // namespace
} // namespace kovra::svc
