// The user's home folder, as every part of the program that keeps files of its own finds it.
#pragma once

#include <string>

namespace kovra {

// $HOME when it names a folder from the root, else the user's entry in the password file; empty when
// neither does (a container run under a user id of its own), so that no folder other users share, nor
// one taken against the working folder, stands in for it.
std::string userHome();

// Why $HOME is passed over, for a line beside what is taken instead: "HOME is empty", or "HOME=\"x\" is
// not a folder from the root"; empty when it is taken, or not set.
std::string homeVariableRefusal();

// Why userHome() found none, for a line asking for a folder: "HOME is not set and user 4242 has no entry
// in the password file", or the refusal of HOME (homeVariableRefusal) and the same.
std::string noUserHomeReason();

} // namespace kovra
