// The script hook: what objects and nodes do with and without an installed script engine.
#include "engine/core/ScriptEngine.h"

#include "engine/core/Ref.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kovra {
namespace {

struct ScriptedProbe : Ref {};

// What a recording engine saw; kept outside the engine so that it survives the engine's death.
struct Record {
    std::vector<Ref*> removed;
    std::vector<int> actions; // the action code of each node event sent
    std::vector<void*> nodes;
    // This counts removeScriptObjectByObject calls that arrive while the destructor runs.
    int callsWhileDying = 0;
    bool destroyed = false;
};

class RecordingEngine : public ScriptEngineProtocol {
public:
    RecordingEngine(Record* record, ScriptType type) : _record(record), _type(type) {}
    ~RecordingEngine() override {
        // _dying is set before heldObject is released, so any call that release triggers on this
        // engine is counted.
        _dying = true;
        if (heldObject != nullptr) {
            heldObject->release();
        }
        _record->destroyed = true;
    }

    ScriptType getScriptType() const override { return _type; }
    void removeScriptObjectByObject(Ref* object) override {
        _record->callsWhileDying += _dying ? 1 : 0;
        _record->removed.push_back(object);
    }
    int sendEvent(ScriptEvent* event) override {
        EXPECT_EQ(event->type, ScriptEventType::NODE);
        // The data is read as BasicScriptData whose value points to the int action code.
        const auto* data = static_cast<BasicScriptData*>(event->data);
        _record->nodes.push_back(data->nativeObject);
        _record->actions.push_back(*static_cast<int*>(data->value));
        // The return value is set by the test, to check how each send function treats an unhandled
        // event.
        return sendResult;
    }
    void setCalledFromScript(bool calledFromScript) override { this->calledFromScript = calledFromScript; }
    bool isCalledFromScript() const override { return calledFromScript; }

    int sendResult = 1;
    bool calledFromScript = false;
    Ref* heldObject = nullptr; // released by the destructor

private:
    Record* _record;
    ScriptType _type;
    bool _dying = false;
};

class ScriptEngineTest : public ::testing::Test {
protected:
    // Destroying the manager after every test means each test starts with no engine installed.
    void TearDown() override { ScriptEngineManager::destroyInstance(); }

    RecordingEngine* install(ScriptType type) {
        auto engine = std::make_unique<RecordingEngine>(&record, type);
        RecordingEngine* installed = engine.get();
        // The manager takes ownership. The returned raw pointer is valid only until the engine is
        // replaced or the manager is destroyed.
        ScriptEngineManager::getInstance()->setScriptEngine(std::move(engine));
        return installed;
    }

    Record record;
};

TEST_F(ScriptEngineTest, WithoutAnEngineEverythingAnswersAsAbsent) {
    EXPECT_EQ(ScriptEngineManager::installedEngine(), nullptr);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
    ScriptedProbe node;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(&node, ScriptNodeAction::ENTER));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJSExtended(&node, ScriptNodeAction::ENTER));
    ScriptEngineManager::sendNodeEventToLua(&node, ScriptNodeAction::ENTER);
    // Releasing an object that has a binding id while no engine is installed must pass without any
    // call.
    Ref* bound = new ScriptedProbe();
    bound->_scriptBindingId = 3;
    bound->release();
}

TEST_F(ScriptEngineTest, ObjectDestructionAsksTheEngineForBoundObjectsAndForJavaScript) {
    struct Case {
        ScriptType type;
        int bindingId;
        bool removed;
    };
    // The engine is asked to remove the object when it has a nonzero binding id, whatever the
    // script type, or when the engine is JavaScript, even with id 0.
    const Case cases[] = {
        {ScriptType::NONE, 0, false}, {ScriptType::LUA, 0, false}, {ScriptType::JAVASCRIPT, 0, true},
        {ScriptType::LUA, 5, true},   {ScriptType::NONE, 7, true},
    };
    for (const Case& c : cases) {
        // The trace label packs type and binding id into one number, for example 105 for type 1
        // and id 5.
        SCOPED_TRACE(static_cast<int>(c.type) * 100 + c.bindingId);
        record = {};
        install(c.type);
        Ref* object = new ScriptedProbe();
        object->_scriptBindingId = c.bindingId;
        object->release();
        EXPECT_EQ(record.removed, c.removed ? std::vector<Ref*>{object} : std::vector<Ref*>{});
        // Destroying the manager between rows lets each row install its own engine with its own
        // type.
        ScriptEngineManager::destroyInstance();
    }
}

TEST_F(ScriptEngineTest, NodeEventsHonourCalledFromScript) {
    using Send = bool (*)(Ref*, ScriptNodeAction);
    struct Case {
        const char* name;
        Send send;
        bool calledFromScript;
        int sendResult;
        bool expected;
        bool sent;
        bool calledFromScriptAfter;
    };
    // Both JS functions skip sending and return false when the call came from script.
    // sendNodeEventToJS then leaves calledFromScript false, while the extended form leaves it
    // true.
    const Case cases[] = {
        {"JS handled", &ScriptEngineManager::sendNodeEventToJS, false, 1, true, true, false},
        {"JS not handled", &ScriptEngineManager::sendNodeEventToJS, false, 0, false, true, false},
        {"JS from script", &ScriptEngineManager::sendNodeEventToJS, true, 1, false, false, false},
        {"extended handled", &ScriptEngineManager::sendNodeEventToJSExtended, false, 1, true, true, false},
        {"extended not handled", &ScriptEngineManager::sendNodeEventToJSExtended, false, 0, false, true,
         false},
        {"extended from script", &ScriptEngineManager::sendNodeEventToJSExtended, true, 1, false, false,
         true},
    };
    RecordingEngine* engine = install(ScriptType::JAVASCRIPT);
    ScriptedProbe node;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.actions.clear();
        record.nodes.clear();
        engine->calledFromScript = c.calledFromScript;
        engine->sendResult = c.sendResult;
        EXPECT_EQ(c.send(&node, ScriptNodeAction::EXIT_TRANSITION_DID_START), c.expected);
        // The test expects action code 3 for EXIT_TRANSITION_DID_START.
        EXPECT_EQ(record.actions, c.sent ? std::vector<int>{3} : std::vector<int>{});
        EXPECT_EQ(record.nodes, c.sent ? std::vector<void*>{&node} : std::vector<void*>{});
        EXPECT_EQ(engine->calledFromScript, c.calledFromScriptAfter);
    }
}

TEST_F(ScriptEngineTest, LuaEventsAreSentWhateverTheAnswer) {
    RecordingEngine* engine = install(ScriptType::LUA);
    engine->sendResult = 0;
    ScriptedProbe node;
    ScriptEngineManager::sendNodeEventToLua(&node, ScriptNodeAction::CLEANUP);
    // The event is sent even though the engine answers 0, and CLEANUP arrives as code 4.
    EXPECT_EQ(record.actions, std::vector<int>{4});
    EXPECT_EQ(record.nodes, std::vector<void*>{&node});
}

// The engine's destructor releases an object that has a binding id, which would normally ask the
// installed engine to remove it. In both ways of retiring the engine, the dying engine is not
// asked, and no engine is installed afterwards.
TEST_F(ScriptEngineTest, ADyingEngineIsNotAskedAboutTheObjectsItReleases) {
    struct Case {
        const char* name;
        void (*retire)();
    };
    const Case cases[] = {
        {"destroyInstance",
         [] {
             ScriptEngineManager::destroyInstance();
         }},
        {"replaced",
         [] {
             ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record = {};
        RecordingEngine* engine = install(ScriptType::JAVASCRIPT);
        engine->heldObject = new ScriptedProbe();
        engine->heldObject->_scriptBindingId = 1;
        c.retire();
        EXPECT_TRUE(record.destroyed);
        EXPECT_EQ(record.callsWhileDying, 0);
        EXPECT_EQ(ScriptEngineManager::installedEngine(), nullptr);
    }
}

} // namespace
} // namespace kovra
