// The class registry and its self-registering entries.
#include "engine/core/ObjectFactory.h"

#include "engine/core/Log.h"

#include <utility>

namespace kovra {

// Builds a process-wide registry that maps class names to creators, and constructing a TInfo
// registers it at once, so file-scope entries fill the registry during static initialisation. The
// function-local static factory exists before any registration reaches it. emplace keeps the first
// entry under a name. createObject tries the plain function pointer first, then the std::function,
// and logs and returns null for an unknown name.
ObjectFactory::TInfo::TInfo(std::string type, Instance creator)
    : className(std::move(type)), creator(creator) {
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(std::string type, InstanceFunc creator)
    : className(std::move(type)), creatorFunction(std::move(creator)) {
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory* ObjectFactory::getInstance() {
    // Built on first use, which may be another file's static initialiser.
    static ObjectFactory factory;
    return &factory;
}

void ObjectFactory::registerType(const TInfo& info) {
    _typeMap.emplace(info.className, info);
}

Ref* ObjectFactory::createObject(const std::string& className) const {
    const auto found = _typeMap.find(className);
    if (found == _typeMap.end()) {
        log("ObjectFactory: no class registered as \"%s\"", className.c_str());
        return nullptr;
    }
    const TInfo& info = found->second;
    if (info.creator != nullptr) {
        return info.creator();
    }
    return info.creatorFunction ? info.creatorFunction() : nullptr;
}

} // namespace kovra
