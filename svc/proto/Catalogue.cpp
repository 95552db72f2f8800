// Look-ups in the shared catalogue.
#include "svc/proto/Catalogue.h"

#include <algorithm>

namespace kovra::svc {

// An exact, case-sensitive linear search over the five board ids.
bool isBoardId(std::string_view id) {
    return std::find(kBoardIds.begin(), kBoardIds.end(), id) != kBoardIds.end();
}

// The same exact search over the fourteen achievement ids.
bool isAchievementId(std::string_view id) {
    return std::find(kAchievementIds.begin(), kAchievementIds.end(), id) != kAchievementIds.end();
}

} // namespace kovra::svc
