// Autorelease pools: deferred releases, drained once per frame, and the stack of pools.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kovra {

class Ref;

// Collects references handed over by autorelease() and drops them when cleared. A pool does not
// retain: each entry is one reference its caller already owned. Constructing a pool makes it the
// current one until it is destroyed; pools nest strictly.
class AutoreleasePool {
public:
    explicit AutoreleasePool(std::string name);
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // The same object may be added several times; it is then released as many times.
    void addObject(Ref* object);
    // Releases, first added first, what the pool held when the clear began. Objects autoreleased
    // by the destructors that run meanwhile wait for the next clear.
    void clear();

    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name; // for diagnostics only
};

// The process-wide stack of pools; the last pool pushed is the current one. Owns its pools.
class PoolManager {
public:
    // Builds the manager and its first pool, "kovra autorelease pool", on first use.
    static PoolManager* getInstance();
    // Destroys every pool, newest first, then the manager.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const { return _releasePoolStack.back(); }
    std::size_t getPoolCount() const { return _releasePoolStack.size(); }

    // Called by the pools themselves as they are built and destroyed.
    void push(AutoreleasePool* pool);
    void pop();

private:
    PoolManager();
    ~PoolManager();
    PoolManager(const PoolManager&) = delete;
    PoolManager& operator=(const PoolManager&) = delete;

    static PoolManager* s_singleInstance;

    std::vector<AutoreleasePool*> _releasePoolStack;
};

} // namespace kovra
