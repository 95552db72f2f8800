// The memory cursor the decoders' callbacks read through.
#include "engine/audio/linux/SoundDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kovra {

int64_t ByteCursor::read(void* destination, int64_t count) {
    const int64_t available = std::clamp<int64_t>(count, 0, std::max<int64_t>(size() - _position, 0));
    if (available > 0) {
        std::memcpy(destination, _bytes.data() + _position, static_cast<std::size_t>(available));
    }
    _position += available;
    return available;
}

int64_t ByteCursor::seek(int64_t offset, int whence) {
    const int64_t base = whence == SEEK_CUR ? _position : whence == SEEK_END ? size() : 0;
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        return -1;
    }
    _position = target;
    return _position;
}

} // namespace kovra
