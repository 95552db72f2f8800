// The enemies' animations, made of whole-body poses: the gunman steps in, aims, fires, celebrates
// and is shot down; the thief steps in, taunts, runs off, or is knocked down while his loot flies.
#pragma once

#include "tools/assetgen/EnemyRig.h"
#include "tools/assetgen/SkeletonDef.h"

#include <string>
#include <string_view>
#include <vector>

namespace kovra::assetgen::enemy {

// The screen row the file serves: the gunman aims down from the top, level from the side and up
// from the bottom at the player in the middle.
enum class Row { Top, Side, Bottom };

// The pose the figure shows as it slides in: the set-up pose and the first frame of "entry".
Pose entryPose(const Rig& rig);

// Adds the named animations, in their order. False, with a log line, for a name it does not know.
bool addEnemyAnimations(SkeletonDef& def, const Rig& rig, Row row, std::string_view weapon,
                        const std::vector<std::string>& names);

} // namespace kovra::assetgen::enemy
