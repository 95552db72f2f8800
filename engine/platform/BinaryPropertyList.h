// Binary property lists ("bplist00"), read through libplist into the same values as the XML form.
#pragma once

#include "engine/core/Value.h"
#include "engine/platform/PropertyListEntries.h"

#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Whether the bytes open with the binary form's magic.
bool isBinaryPropertyList(std::string_view bytes);

// The root value, typed as the XML reader types it: strings, integers cut to their low 32 bits,
// reals as DOUBLE, booleans, dictionaries and arrays; dates, data and UIDs are skipped. NONE when
// the data is unreadable, nests deeper than limits::kMaxNestingDepth, refers back into itself or would
// spread past limits::kMaxPropertyListSpread once read.
Value parseBinaryPropertyList(std::string_view bytes);

// The entries of a root dictionary, for a store (readPropertyListEntries): an entry whose value nests too
// deep (or refers back into itself), would spread past what is left of the bound, is damaged, does not
// convert or is skipped is left out with why, and the rest read. False when the data is unreadable
// otherwise (its root's keys among it) or its root is no dictionary.
bool readBinaryPropertyListEntries(std::string_view bytes, PropertyListEntries& entries);

} // namespace kovra
