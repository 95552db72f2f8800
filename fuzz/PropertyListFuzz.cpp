// Fuzzes the property-list reader: any text reads or fails cleanly, and what it reads is written
// to a text that reads back. After one pass through the writer, writing is stable. Read entry by entry,
// a dictionary the whole reading takes reads too, each entry as the whole reading has it or named as
// unread. A root read from binary may nest deeper than the XML reader follows: its text then fails on
// depth alone, and a dictionary's other entries still read from it.
#include "engine/platform/PropertyList.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// Compared as written: a NaN is the same value as itself.
bool sameEntry(const std::string& key, const kovra::Value& a, const kovra::Value& b) {
    return kovra::writePropertyList(kovra::ValueMap{{key, a}}) ==
           kovra::writePropertyList(kovra::ValueMap{{key, b}});
}

// Whether every entry read one by one is the whole reading's, and every entry of the whole reading
// was read or named.
bool entriesAgree(const kovra::ValueMap& whole, const kovra::ValueMap& entries,
                  const std::vector<kovra::UnreadEntry>& unread) {
    const auto named = [&unread](const std::string& key) {
        return std::any_of(unread.begin(), unread.end(),
                           [&key](const kovra::UnreadEntry& entry) { return entry.key == key; });
    };
    for (const auto& [key, value] : entries) {
        const auto found = whole.find(key);
        if (found == whole.end() || !sameEntry(key, found->second, value)) {
            return false;
        }
    }
    for (const auto& entry : whole) {
        if (entries.count(entry.first) == 0 && !named(entry.first)) {
            return false;
        }
    }
    return true;
}

// Whether tinyxml2 refuses the text for nesting past its element depth, and for nothing else.
bool tooDeepForXml(const std::string& text) {
    tinyxml2::XMLDocument document;
    return document.Parse(text.data(), text.size()) == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED;
}

void checkEntries(std::string_view text, const kovra::Value& root) {
    kovra::ValueMap entries;
    std::vector<kovra::UnreadEntry> unread;
    const bool read = kovra::readPropertyListEntries(text, entries, unread);
    if (root.getType() == kovra::Value::Type::MAP &&
        (!read || !entriesAgree(root.asValueMap(), entries, unread))) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kovra::Value root = kovra::parsePropertyList(text);
    checkEntries(text, root);
    const std::string first = written(root);
    if (first.empty()) {
        return 0;
    }
    // Text read from the writer may still change once: a character reference such as &#13;
    // reads as a carriage return, which XML reads back as a line feed.
    const kovra::Value again = kovra::parsePropertyList(first);
    if (again.getType() == kovra::Value::Type::NONE && tooDeepForXml(first)) {
        checkEntries(first, root);
        return 0;
    }
    const std::string second = written(again);
    if (again.getType() != root.getType() || written(kovra::parsePropertyList(second)) != second) {
        std::abort();
    }
    return 0;
}
