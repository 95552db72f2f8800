// Data: copying, adopting and freeing the owned bytes.
#include "engine/core/Data.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kovra {

// Allocated and never deleted, so the reference stays valid even while other static objects are
// being destroyed.
const Data& Data::Null = *new Data;

// The members start null and 0, so copy frees nothing here and only allocates when the source
// holds bytes.
Data::Data(const Data& other) {
    copy(other._bytes, other._size);
}

// The source is left null with size 0, so its destructor frees nothing.
Data::Data(Data&& other) noexcept
    : _bytes(std::exchange(other._bytes, nullptr)), _size(std::exchange(other._size, 0)) {}

Data::~Data() {
    clear();
}

Data& Data::operator=(const Data& other) {
    copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    // Without this check, clear would free the buffer and the exchanges would then take null from
    // this same object.
    if (this != &other) {
        clear();
        _bytes = std::exchange(other._bytes, nullptr);
        _size = std::exchange(other._size, 0);
    }
    return *this;
}

// Example: with a 5-byte buffer, copy(_bytes + 2, 3) fills a fresh 3-byte buffer before the old
// one is freed; a failed malloc leaves the object empty with size 0.
void Data::copy(const unsigned char* bytes, ssize_t size) {
    // The new buffer is filled before the old one is freed, since the bytes may come from it.
    unsigned char* fresh = nullptr;
    if (bytes != nullptr && size >= 1) {
        fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    }
    if (fresh != nullptr) {
        std::memcpy(fresh, bytes, static_cast<size_t>(size));
    }
    clear();
    _bytes = fresh;
    _size = fresh != nullptr ? size : 0;
}

void Data::fastSet(unsigned char* bytes, ssize_t size) {
    assert(_bytes == nullptr && "fastSet on a Data that already holds bytes");
    // When assertions are off, a held buffer other than the adopted one is freed first, and a
    // pointer equal to it is kept instead of being freed.
    if (_bytes != bytes) {
        std::free(_bytes);
    }
    _bytes = bytes;
    _size = size;
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

} // namespace kovra
