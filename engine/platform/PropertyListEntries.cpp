// A root dictionary's entries taken in one by one, the last of equal keys winning.
#include "engine/platform/PropertyListEntries.h"

#include <algorithm>
#include <utility>

namespace kovra {

void PropertyListEntries::read(const std::string& key, Value value) {
    forgetUnread(key);
    _values[key] = std::move(value);
}

void PropertyListEntries::leaveOut(const std::string& key, std::string why) {
    forgetUnread(key);
    _values.erase(key);
    _unread.push_back({key, std::move(why)});
}

void PropertyListEntries::forgetUnread(const std::string& key) {
    std::erase_if(_unread, [&key](const UnreadEntry& entry) { return entry.key == key; });
}

} // namespace kovra
