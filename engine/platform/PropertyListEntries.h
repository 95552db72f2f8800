// The entries of a store's root dictionary as its readers (XML and binary) take them in, one by one.
#pragma once

#include "engine/core/Value.h"

#include <string>
#include <vector>

namespace kovra {

// An entry of the root left out, with why, for a line after its key ("holds a value nested deeper than
// 256 levels").
struct UnreadEntry {
    std::string key;
    std::string why;

    bool operator==(const UnreadEntry&) const = default;
};

// Of equal keys the last wins, as in any dictionary: a key whose last value was read holds it, and only a
// key whose last value could not be read is left out and named, once.
class PropertyListEntries {
public:
    // Why a value of a kind or form the readers do not take (a number out of range or malformed, a date,
    // data) is left out.
    static constexpr const char* kUnreadable =
        "holds a value that cannot be read (a number out of range or malformed, a date or data)";

    void read(const std::string& key, Value value);
    void leaveOut(const std::string& key, std::string why);

    ValueMap& values() { return _values; }
    const std::vector<UnreadEntry>& unread() const { return _unread; }

private:
    void forgetUnread(const std::string& key);

    ValueMap _values;
    std::vector<UnreadEntry> _unread; // one per key, in the order last left out
};

} // namespace kovra
