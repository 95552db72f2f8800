// Autorelease pools and the pool manager.
#include "engine/core/AutoreleasePool.h"

#include "engine/core/Ref.h"

#include <cassert>
#include <utility>

namespace kovra {
namespace {

// Room for an ordinary frame's autoreleases and pool nesting without reallocating.
constexpr std::size_t kPoolCapacity = 150;
constexpr std::size_t kStackCapacity = 10;

} // namespace

// ---- AutoreleasePool ----

AutoreleasePool::AutoreleasePool(std::string name) : _name(std::move(name)) {
    _managedObjects.reserve(kPoolCapacity);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    // Destructors run by the drain may autorelease again; nothing may stay behind in a dying pool.
    while (!_managedObjects.empty()) {
        clear();
    }
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object) {
    _managedObjects.push_back(object);
}

void AutoreleasePool::clear() {
    // The list is moved aside first, so that a destructor that autoreleases appends to a list that
    // is not being walked.
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjects);
    for (Ref* object : releasing) {
        object->release();
    }
    releasing.clear();
    // Give the reserved room back unless newcomers arrived meanwhile.
    if (_managedObjects.empty()) {
        _managedObjects.swap(releasing);
    }
}

// ---- PoolManager ----

PoolManager* PoolManager::s_singleInstance = nullptr;

PoolManager* PoolManager::getInstance() {
    if (s_singleInstance == nullptr) {
        // Published before the first pool is built: the pool registers itself through getInstance.
        s_singleInstance = new PoolManager();
        new AutoreleasePool("kovra autorelease pool");
    }
    return s_singleInstance;
}

void PoolManager::destroyInstance() {
    delete s_singleInstance;
    s_singleInstance = nullptr;
}

PoolManager::PoolManager() {
    _releasePoolStack.reserve(kStackCapacity);
}

PoolManager::~PoolManager() {
    // Each pool pops itself from the stack as it is destroyed.
    while (!_releasePoolStack.empty()) {
        delete _releasePoolStack.back();
    }
}

void PoolManager::push(AutoreleasePool* pool) {
    _releasePoolStack.push_back(pool);
}

void PoolManager::pop() {
    assert(!_releasePoolStack.empty() && "pop of an empty pool stack");
    if (!_releasePoolStack.empty()) {
        _releasePoolStack.pop_back();
    }
}

} // namespace kovra
