// The user's home folder, as every part of the program that keeps files of its own finds it.
#pragma once

#include <string>

namespace kovra {

// $HOME, else the user's entry in the password file; empty when neither names one (a container run
// under a user id of its own), so that no folder other users share stands in for it.
std::string userHome();

// Why userHome() found none, for a line asking for a folder: "HOME is not set and user 4242 has no entry
// in the password file", or "HOME is empty and ..." where it is set to nothing.
std::string noUserHomeReason();

} // namespace kovra
