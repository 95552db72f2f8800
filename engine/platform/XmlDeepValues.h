// The values of an XML property list's root dictionary that nest deeper than the XML parser goes, found
// in the text without parsing it, so that a store can be read without them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// tinyxml2 refuses a whole text once its elements nest TINYXML2_MAX_ELEMENT_DEPTH deep.
struct DeepRootValues {
    std::string text;                  // the text with each such value an empty <array/>
    std::vector<std::size_t> ordinals; // the entries of the root those values were, counted from 0
    int levels = 0;                    // the levels of elements a value of the root may nest
};

// Nothing where no value of the root dictionary (the root element, or the one in <plist>) nests that
// deep: the text is too deep elsewhere, or is no XML the scan follows.
std::optional<DeepRootValues> cutDeepRootValues(std::string_view text);

} // namespace kovra
