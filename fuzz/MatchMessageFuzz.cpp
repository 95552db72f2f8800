// The match records a peer sends: the checked decoder. Whatever it accepts holds only indices an
// outfit may hold and reads back the same once encoded again.
#include "game/shell/ItemCatalogue.h"
#include "game/shell/MatchMessages.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Each kCategories entry reaches one outfit field through a pointer-to-member and gives the
// highest index that category allows. Every accepted index must lie in 0..highestIndex, the win
// count must not be negative and the alias must fit kMaxMatchAlias. Encoding those fields again
// must decode to an equal message.
void checkAvatar(const MatchAvatarMessage& avatar) {
    for (const CategoryInfo& info : kCategories) {
        const int index = avatar.outfit.*info.member;
        check(index >= 0 && index <= info.highestIndex);
    }
    check(avatar.wins >= 0 && avatar.alias.size() <= kMaxMatchAlias);
    const DecodedMatchMessage again =
        decodeMatchMessage(encodeMatchAvatar(avatar.outfit, avatar.wins, avatar.alias));
    check(again.ok() && again.message == MatchMessage(avatar));
}

// A score message holds only the score and the alive flag, so the round trip through
// encodeMatchScore is its whole check.
void checkScore(const MatchScoreMessage& score) {
    const DecodedMatchMessage again = decodeMatchMessage(encodeMatchScore(score.score, score.alive));
    check(again.ok() && again.message == MatchMessage(score));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const DecodedMatchMessage decoded = decodeMatchMessage(std::span(data, size));
    if (!decoded.ok()) {
        return 0;
    }
    // An accepted message is never shorter than its header or longer than the largest message.
    check(size >= kMatchHeaderBytes && size <= kMaxMatchMessageBytes);
    if (const auto* avatar = std::get_if<MatchAvatarMessage>(&decoded.message)) {
        checkAvatar(*avatar);
    } else if (const auto* score = std::get_if<MatchScoreMessage>(&decoded.message)) {
        checkScore(*score);
    }
    return 0;
}
