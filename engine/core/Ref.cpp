// Reference counting: object ids and the hand-over to the autorelease pool.
#include "engine/core/Ref.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/ScriptEngine.h"

namespace kovra {

Ref::Ref() {
    static uint32_t uObjectCount = 0;
    _objectId = ++uObjectCount;
}

// A script binding may keep a script object for this one; without an engine there is none.
Ref::~Ref() {
    ScriptEngineProtocol* engine = ScriptEngineManager::installedEngine();
    if (engine == nullptr) {
        return;
    }
    if (_scriptBindingId != 0 || engine->getScriptType() == ScriptType::JAVASCRIPT) {
        engine->removeScriptObjectByObject(this);
    }
}

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace kovra
