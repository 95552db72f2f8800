// The memory cursor the decoders' callbacks read through.
#include "engine/audio/linux/SoundDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kovra {

int64_t ByteCursor::read(void* destination, int64_t count) {
    // A negative count reads nothing.
    const int64_t got = _body.read(_position, destination, std::max<int64_t>(count, 0));
    if (got < 0) {
        return -1;
    }
    _position += got;
    return got;
}

int64_t ByteCursor::seek(int64_t offset, int whence) {
    if (_body.source->closed()) {
        return -1;
    }
    // Any other whence counts from 0, as SEEK_SET does.
    const int64_t base = whence == SEEK_CUR ? _position : whence == SEEK_END ? size() : 0;
    int64_t target = 0;
    // From position 10, SEEK_CUR -20 gives -10, which is refused, and the position stays at 10.
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        return -1;
    }
    _position = target;
    return _position;
}

} // namespace kovra
