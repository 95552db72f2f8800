// The host's output files (--screenshot, --record-touches): which files already there they may
// replace.
#pragma once

#include <string>
#include <string_view>

namespace kovra {

// Empty when an output may be written at the path: nothing is there, or an empty regular file, or a
// regular file that begins with `signature` (one of the outputs of its kind). Otherwise why not, for a
// message after the path ("is not a PNG picture"); `kind` names what the file would have to be.
std::string outputRefusal(const std::string& path, std::string_view signature, const char* kind);

} // namespace kovra
