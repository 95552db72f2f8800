// Vector: an ordered container that holds one reference on each of its Ref-derived elements.
#pragma once

#include "engine/core/Ref.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <sys/types.h>
#include <type_traits>
#include <utility>
#include <vector>

namespace kovra {

// Whatever enters is retained once, whatever leaves or is overwritten is released once, and a
// plain read does neither. A new element is always retained before an old one is released, and an
// element is taken out before its release runs, so a destructor that reaches back into the vector
// finds it consistent. Out-of-range indices assert in debug and are ignored (or read as null) in release.
template <class T> class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;
    explicit Vector(ssize_t capacity) { reserve(capacity); }
    Vector(const Vector& other) : _data(other._data) {
        for (T object : _data) {
            retainObject(object);
        }
    }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Vector() { clear(); }

    // Both build the new content first, so that releasing the old one cannot touch the source.
    Vector& operator=(const Vector& other) {
        if (this != &other) {
            Vector copy(other);
            swap(copy);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            Vector moved(std::move(other));
            swap(moved);
        }
        return *this;
    }

    // ---- Size ----
    void reserve(ssize_t capacity) { _data.reserve(static_cast<size_t>(std::max<ssize_t>(capacity, 0))); }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }

    // ---- Reading ----
    // The first index of the object, or -1.
    ssize_t getIndex(T object) const {
        const auto it = find(object);
        return it == end() ? -1 : it - begin();
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != end(); }

    T at(ssize_t index) const {
        assert(isValidIndex(index) && "index out of range");
        return isValidIndex(index) ? _data[static_cast<size_t>(index)] : nullptr;
    }
    T front() const { return empty() ? nullptr : _data.front(); }
    T back() const { return empty() ? nullptr : _data.back(); }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }

    // ---- Adding ----
    void pushBack(T object) {
        retainObject(object);
        _data.push_back(object);
    }
    // Appends every element of other; other may be this vector itself.
    void pushBack(const Vector& other) {
        const size_t count = other._data.size();
        _data.reserve(_data.size() + count);
        for (size_t i = 0; i < count; ++i) {
            pushBack(other._data[i]);
        }
    }
    // Inserts before the given index; size() appends.
    void insert(ssize_t index, T object) {
        assert(index >= 0 && index <= size() && "index out of range");
        if (index < 0 || index > size()) {
            return;
        }
        retainObject(object);
        _data.insert(_data.begin() + index, object);
    }
    // Stores object at index, retaining it before the one it replaces is released.
    void replace(ssize_t index, T object) {
        assert(isValidIndex(index) && "index out of range");
        if (!isValidIndex(index)) {
            return;
        }
        retainObject(object);
        T old = std::exchange(_data[static_cast<size_t>(index)], object);
        old->release();
    }

    // ---- Removing ----
    void popBack() {
        assert(!empty() && "popBack on an empty vector");
        if (empty()) {
            return;
        }
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Returns the position after the removed element.
    iterator erase(ssize_t index) {
        assert(isValidIndex(index) && "index out of range");
        if (!isValidIndex(index)) {
            return end();
        }
        return erase(begin() + index);
    }
    iterator erase(iterator position) {
        T object = *position;
        const iterator next = _data.erase(position);
        object->release();
        return next;
    }
    // Removes the first occurrence, or every occurrence when removeAll is set.
    void eraseObject(T object, bool removeAll = false) {
        if (!removeAll) {
            const iterator it = find(object);
            if (it != end()) {
                erase(it);
            }
            return;
        }
        const iterator kept = std::remove(_data.begin(), _data.end(), object);
        const std::ptrdiff_t removed = _data.end() - kept;
        _data.erase(kept, _data.end());
        for (std::ptrdiff_t i = 0; i < removed; ++i) {
            object->release();
        }
    }
    // Releases every element in order; the vector is already empty while they are released.
    void clear() {
        std::vector<T> releasing;
        releasing.swap(_data);
        for (T object : releasing) {
            object->release();
        }
        releasing.clear();
        // Keep the storage for the next fill unless a release refilled the vector meanwhile.
        if (_data.empty()) {
            _data.swap(releasing);
        }
    }

    // ---- Reordering ----
    void swap(ssize_t first, ssize_t second) {
        assert(isValidIndex(first) && isValidIndex(second) && "index out of range");
        if (isValidIndex(first) && isValidIndex(second)) {
            std::swap(_data[static_cast<size_t>(first)], _data[static_cast<size_t>(second)]);
        }
    }
    void swap(Vector& other) noexcept { _data.swap(other._data); }
    void reverse() { std::reverse(_data.begin(), _data.end()); }

private:
    static void retainObject(T object) {
        static_assert(std::is_convertible_v<T, Ref*>, "Vector holds pointers to Ref-derived objects");
        assert(object != nullptr && "null element");
        object->retain();
    }
    bool isValidIndex(ssize_t index) const { return index >= 0 && index < size(); }

    std::vector<T> _data;
};

} // namespace kovra
