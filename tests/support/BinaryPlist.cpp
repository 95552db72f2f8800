// Values into libplist's nodes and out as a binary property list.
#include "tests/support/BinaryPlist.h"

#include <plist/plist.h>

#include <cstdlib>

namespace kovra::test {
namespace {

// Builds a libplist node tree from the value, recursing into maps and vectors; each container
// takes over the child nodes added to it, so freeing the root frees the whole tree.
plist_t nodeOf(const Value& value) {
    switch (value.getType()) {
    case Value::Type::MAP: {
        plist_t dictionary = plist_new_dict();
        for (const auto& [key, item] : value.asValueMap()) {
            plist_dict_set_item(dictionary, key.c_str(), nodeOf(item));
        }
        return dictionary;
    }
    case Value::Type::VECTOR: {
        plist_t array = plist_new_array();
        for (const Value& item : value.asValueVector()) {
            plist_array_append_item(array, nodeOf(item));
        }
        return array;
    }
    case Value::Type::INTEGER:
        // The integer is widened to 64 bits and its bits are stored as unsigned, so -1 is kept as
        // the pattern 0xFFFFFFFFFFFFFFFF.
        return plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(value.asInt())));
    case Value::Type::BOOLEAN:
        return plist_new_bool(value.asBool() ? 1 : 0);
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        return plist_new_real(value.asDouble());
    // Every other type, strings included, is written as the text asString gives.
    default:
        return plist_new_string(value.asString().c_str());
    }
}

} // namespace

std::string binaryPropertyList(const Value& root) {
    plist_t tree = nodeOf(root);
    char* bytes = nullptr;
    uint32_t length = 0;
    // plist_to_bin allocates the output with malloc, hence std::free below; the string takes an
    // explicit length because binary data can hold zero bytes.
    plist_to_bin(tree, &bytes, &length);
    plist_free(tree);
    std::string out(bytes != nullptr ? bytes : "", length);
    std::free(bytes);
    return out;
}

} // namespace kovra::test
