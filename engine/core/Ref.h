// The intrusive reference count at the root of every engine object.
#pragma once

#include <cassert>
#include <cstdint>

namespace kovra {

// A plain, non-atomic reference count for objects of the main thread. A new object belongs to its
// creator (count 1); autorelease() hands that reference to the current pool, which drops it at the
// end of the frame. Copying is refused: a copy would inherit a count that nobody holds.
class Ref {
public:
    virtual ~Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++_referenceCount; }
    void release() {
        assert(_referenceCount > 0 && "release of an object that is already dead");
        if (--_referenceCount == 0) {
            delete this;
        }
    }
    // Returns the object itself so that a create function can return the call's result.
    Ref* autorelease();

    uint32_t getReferenceCount() const { return _referenceCount; }
    // Process-wide creation number: the first object ever built is 1; never reused.
    uint32_t getObjectId() const { return _objectId; }

protected:
    Ref();

private:
    uint32_t _referenceCount = 1;
    uint32_t _objectId = 0;

public:
    // Reserved for a script engine; nothing sets them while none is installed.
    int32_t _scriptBindingId = 0;
    void* _scriptObject = nullptr;
};

// Points a retaining member at another object (or at none). The newcomer is retained before the
// old one is released, so handing in the object already held is safe.
template <class Object> void exchangeRetained(Object*& member, Object* object) {
    if (object != nullptr) {
        object->retain();
    }
    if (member != nullptr) {
        member->release();
    }
    member = object;
}

} // namespace kovra
