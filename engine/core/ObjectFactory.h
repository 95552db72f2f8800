// The class registry: engine classes registered by name, so that an object can be made from a
// class name read from data.
#pragma once

#include "engine/core/Ref.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace kovra {

// One registry for the process. Classes register through file-level TInfo objects, so the registry
// is usable during static initialisation.
class ObjectFactory {
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    // A class's entry. Constructing one with a name registers it with the shared factory.
    struct TInfo {
        TInfo(std::string type, Instance creator);
        TInfo(std::string type, InstanceFunc creator);

        std::string className;
        Instance creator = nullptr;
        InstanceFunc creatorFunction;
    };

    static ObjectFactory* getInstance();

    // Keeps the first registration of a name.
    void registerType(const TInfo& info);
    // A new object of the named class, or null (logged) when the name is unknown.
    Ref* createObject(const std::string& className) const;

private:
    ObjectFactory() = default;
    virtual ~ObjectFactory() = default;
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    std::unordered_map<std::string, TInfo> _typeMap;
};

} // namespace kovra
