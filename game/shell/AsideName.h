// The name a rejected file is kept under beside itself, for whoever wants to look at it later.
#pragma once

#include <string>

// "<path>.corrupt-<seconds since the epoch>", with "-2", "-3" and on appended when that name is taken
// (two files rejected in one second).
std::string corruptAsideName(const std::string& path);
