// The script-engine manager and the node events it forwards.
#include "engine/core/ScriptEngine.h"

#include <utility>

namespace kovra {
namespace {

// A plain pointer, constant-initialised: objects destroyed during static initialisation or at exit
// may consult it.
ScriptEngineManager* s_pSharedScriptEngineManager = nullptr;

// Sends a node event to the engine and returns its answer.
int sendNodeEvent(ScriptEngineProtocol& engine, Ref* node, ScriptNodeAction action) {
    int code = static_cast<int>(action);
    BasicScriptData data{node, &code};
    ScriptEvent event{ScriptEventType::NODE, &data};
    return engine.sendEvent(&event);
}

} // namespace

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (s_pSharedScriptEngineManager == nullptr) {
        s_pSharedScriptEngineManager = new ScriptEngineManager();
    }
    return s_pSharedScriptEngineManager;
}

void ScriptEngineManager::destroyInstance() {
    // Unpublished first: objects that the dying engine releases must not call back into it.
    ScriptEngineManager* manager = s_pSharedScriptEngineManager;
    s_pSharedScriptEngineManager = nullptr;
    delete manager;
}

ScriptEngineProtocol* ScriptEngineManager::installedEngine() {
    return s_pSharedScriptEngineManager != nullptr ? s_pSharedScriptEngineManager->_scriptEngine.get()
                                                   : nullptr;
}

ScriptEngineManager::~ScriptEngineManager() {
    setScriptEngine(nullptr);
}

void ScriptEngineManager::setScriptEngine(std::unique_ptr<ScriptEngineProtocol> engine) {
    // unique_ptr stores the new pointer before deleting the old one, so the old engine is out of
    // service while its destructor runs.
    _scriptEngine = std::move(engine);
}

bool ScriptEngineManager::sendNodeEventToJS(Ref* node, ScriptNodeAction action) {
    ScriptEngineProtocol* engine = installedEngine();
    if (engine == nullptr) {
        return false;
    }
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEvent(*engine, node, action) != 0;
}

bool ScriptEngineManager::sendNodeEventToJSExtended(Ref* node, ScriptNodeAction action) {
    ScriptEngineProtocol* engine = installedEngine();
    if (engine == nullptr || engine->isCalledFromScript()) {
        return false;
    }
    return sendNodeEvent(*engine, node, action) != 0;
}

void ScriptEngineManager::sendNodeEventToLua(Ref* node, ScriptNodeAction action) {
    ScriptEngineProtocol* engine = installedEngine();
    if (engine != nullptr) {
        sendNodeEvent(*engine, node, action);
    }
}

} // namespace kovra
