// Reference counting: object ids and the hand-over to the autorelease pool.
#include "engine/core/Ref.h"

#include "engine/core/AutoreleasePool.h"

namespace kovra {

Ref::Ref() {
    static uint32_t uObjectCount = 0;
    _objectId = ++uObjectCount;
}

// No script engine exists, so there is no script object to drop.
Ref::~Ref() = default;

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace kovra
