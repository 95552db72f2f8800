// Fuzzes the property-list reader: any text reads or fails cleanly, and what it reads is written
// to a text that reads back. After one pass through the writer, writing is stable.
#include "engine/platform/PropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The text of a dictionary or array root; empty for any other root.
std::string written(const kovra::Value& root) {
    switch (root.getType()) {
    case kovra::Value::Type::MAP:
        return kovra::writePropertyList(root.asValueMap());
    case kovra::Value::Type::VECTOR:
        return kovra::writePropertyList(root.asValueVector());
    default:
        return std::string();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kovra::Value root =
        kovra::parsePropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string first = written(root);
    if (first.empty()) {
        return 0;
    }
    // Text read from the writer may still change once: a character reference such as &#13;
    // reads as a carriage return, which XML reads back as a line feed.
    const kovra::Value again = kovra::parsePropertyList(first);
    const std::string second = written(again);
    if (again.getType() != root.getType() || written(kovra::parsePropertyList(second)) != second) {
        std::abort();
    }
    return 0;
}
