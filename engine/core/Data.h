// Data: an owned byte buffer, the result of whole-file reads.
#pragma once

#include <sys/types.h>

namespace kovra {

// Bytes from the C allocator and their count. Null when there are no bytes or the size is 0.
class Data {
public:
    // The shared empty buffer; never destroyed.
    static const Data& Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();
    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }
    bool isNull() const { return _bytes == nullptr || _size == 0; }

    // Replaces the content with a copy of the given bytes; a size below 1 leaves the buffer empty.
    // The bytes may lie inside the current buffer.
    void copy(const unsigned char* bytes, ssize_t size);
    // Adopts a malloc'd buffer without copying. Meant for a fresh object.
    void fastSet(unsigned char* bytes, ssize_t size);
    void clear();

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

} // namespace kovra
