// The script-engine hook: the interface a script binding would implement and the manager that
// holds the one installed engine. This engine installs none; the hook must answer as if absent.
#pragma once

#include <memory>

namespace kovra {

class Ref;

enum class ScriptType : int {
    NONE = 0,
    LUA = 1,
    JAVASCRIPT = 2,
};

enum class ScriptEventType : int {
    NODE = 0,
    COMMON = 9, // a named event of a widget, such as an edit box's "changed"
};

// The codes a node event carries.
enum class ScriptNodeAction : int {
    ENTER = 0,
    EXIT = 1,
    ENTER_TRANSITION_DID_FINISH = 2,
    EXIT_TRANSITION_DID_START = 3,
    CLEANUP = 4,
};

// The payload of an event: the native object and a pointer to the event's value.
struct BasicScriptData {
    void* nativeObject;
    void* value;
};

struct ScriptEvent {
    ScriptEventType type;
    void* data; // BasicScriptData for a node event
};

// What the engine asks of a script binding.
class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;

    virtual ScriptType getScriptType() const = 0;
    // Drops the script side of an object that is being destroyed.
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    // Returns non-zero when the script handled the event.
    virtual int sendEvent(ScriptEvent* event) = 0;
    virtual void setCalledFromScript(bool calledFromScript) = 0;
    virtual bool isCalledFromScript() const = 0;
};

// Holds the installed script engine and owns it.
class ScriptEngineManager {
public:
    // Builds the manager, with no engine, on first use.
    static ScriptEngineManager* getInstance();
    // Deletes the engine, then the manager.
    static void destroyInstance();
    // The engine in place, or null; never builds the manager. Every object's destructor asks.
    static ScriptEngineProtocol* installedEngine();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine.get(); }
    // Deletes the previous engine after it has been taken out of service; null removes it.
    void setScriptEngine(std::unique_ptr<ScriptEngineProtocol> engine);

    // Node events for the script kinds; each answers false, or does nothing, without an engine.
    // True when the script handled the event; an event raised from script itself is not sent back.
    static bool sendNodeEventToJS(Ref* node, ScriptNodeAction action);
    // True when the script handled the event; nothing is sent while called from script.
    static bool sendNodeEventToJSExtended(Ref* node, ScriptNodeAction action);
    static void sendNodeEventToLua(Ref* node, ScriptNodeAction action);

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();
    ScriptEngineManager(const ScriptEngineManager&) = delete;
    ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

    std::unique_ptr<ScriptEngineProtocol> _scriptEngine;
};

} // namespace kovra
