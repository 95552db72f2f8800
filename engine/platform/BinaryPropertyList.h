// Binary property lists ("bplist00"), read through libplist into the same values as the XML form.
#pragma once

#include "engine/core/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Whether the bytes open with the binary form's magic.
bool isBinaryPropertyList(std::string_view bytes);

// The root value, typed as the XML reader types it: strings, integers cut to their low 32 bits,
// reals as DOUBLE, booleans, dictionaries and arrays; dates, data and UIDs are skipped. NONE when
// the data is unreadable, nests deeper than limits::kMaxNestingDepth or refers back into itself.
// Where `unreadRootKeys` is given and the root is a dictionary, an entry of it whose value does not
// convert or is skipped is left out and its key listed there (readPropertyListEntries).
Value parseBinaryPropertyList(std::string_view bytes, std::vector<std::string>* unreadRootKeys = nullptr);

} // namespace kovra
