// Binary property-list fixtures, written by libplist from values.
#pragma once

#include "engine/core/Value.h"

#include <string>

namespace kovra::test {

// The value (a dictionary or an array, holding strings, integers, doubles, booleans and further
// containers) as a binary property list.
std::string binaryPropertyList(const Value& root);

} // namespace kovra::test
