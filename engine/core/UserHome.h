// The user's home folder, as every part of the program that keeps files of its own finds it.
#pragma once

#include <string>

namespace kovra {

// $HOME, else the user's entry in the password file; empty when neither names one (a container run
// under a user id of its own), so that no folder other users share stands in for it.
std::string userHome();

} // namespace kovra
