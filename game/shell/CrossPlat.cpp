// The platform facade.
#include "game/shell/CrossPlat.h"

#include "engine/core/RandomHelper.h"

namespace {

constexpr int kVideoProviders = 3;

} // namespace

CrossPlat::CrossPlat() : videoProvider(kovra::RandomHelper::random_int(0, kVideoProviders - 1)) {}
