// Where the service keeps its data when no folder is given: shared by the service and by the game's
// client, which starts one with that folder.
#pragma once

#include <string>

namespace kovra::svc {

// $XDG_DATA_HOME/kovra2-svc (an absolute one), else .local/share/kovra2-svc under $HOME or the user's
// home in the password file; empty when neither names one, so that no folder other users share (the
// working folder, /) stands in for it.
std::string defaultDataFolder();

} // namespace kovra::svc
