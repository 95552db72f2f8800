// Map: a hash map from keys to Ref-derived objects that holds one reference on each of them.
#pragma once

#include "engine/core/Ref.h"

#include <cassert>
#include <sys/types.h>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kovra {

// Whatever enters is retained once, whatever leaves or is overwritten is released once, and a
// plain read does neither. Iteration follows the hash table, not insertion. An entry is always out of
// the table, or already holds its new object, when the release of its old object runs.
template <class K, class V> class Map {
public:
    using RefMap = std::unordered_map<K, V>;
    using iterator = typename RefMap::iterator;
    using const_iterator = typename RefMap::const_iterator;

    Map() = default;
    explicit Map(ssize_t capacity) { reserve(capacity); }
    Map(const Map& other) : _data(other._data) {
        for (const auto& entry : _data) {
            retainObject(entry.second);
        }
    }
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Map() { clear(); }

    // Both build the new content first, so that releasing the old one cannot touch the source.
    Map& operator=(const Map& other) {
        if (this != &other) {
            Map copy(other);
            swap(copy);
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            Map moved(std::move(other));
            swap(moved);
        }
        return *this;
    }
    void swap(Map& other) noexcept { _data.swap(other._data); }

    // ---- Size ----
    void reserve(ssize_t capacity) { _data.reserve(static_cast<size_t>(capacity > 0 ? capacity : 0)); }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }

    // ---- Reading ----
    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) {
            result.push_back(entry.first);
        }
        return result;
    }
    // Every key under which the object is stored.
    std::vector<K> keys(V object) const {
        std::vector<K> result;
        for (const auto& entry : _data) {
            if (entry.second == object) {
                result.push_back(entry.first);
            }
        }
        return result;
    }
    // The object under the key, or null.
    V at(const K& key) const {
        const auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    iterator find(const K& key) { return _data.find(key); }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }

    // ---- Changing ----
    // The new object is retained before any old one under the key is released: re-inserting the
    // object that the map alone keeps alive must not free it.
    void insert(const K& key, V object) {
        retainObject(object);
        const auto [it, inserted] = _data.try_emplace(key, object);
        if (!inserted) {
            V old = std::exchange(it->second, object);
            old->release();
        }
    }
    // Returns the number of entries removed, 0 or 1.
    size_t erase(const K& key) {
        const auto it = _data.find(key);
        if (it == _data.end()) {
            return 0;
        }
        erase(it);
        return 1;
    }
    // Returns the position after the removed entry.
    iterator erase(const_iterator position) {
        V object = position->second;
        const iterator next = _data.erase(position);
        object->release();
        return next;
    }
    void erase(const std::vector<K>& keys) {
        for (const K& key : keys) {
            erase(key);
        }
    }
    // Releases every object; the map is already empty while they are released.
    void clear() {
        RefMap releasing;
        releasing.swap(_data);
        for (const auto& entry : releasing) {
            entry.second->release();
        }
    }

private:
    static void retainObject(V object) {
        static_assert(std::is_convertible_v<V, Ref*>, "Map holds pointers to Ref-derived objects");
        assert(object != nullptr && "null element");
        object->retain();
    }

    RefMap _data;
};

} // namespace kovra
