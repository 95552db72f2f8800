// Libraries opened at their first use instead of linked: one that only some runs need (a window, a
// video, online play) then costs nothing at start-up, and a machine without it loses that feature,
// saying so, instead of not starting.
#pragma once

#include "engine/core/Log.h"

#include <atomic>
#include <iterator>
#include <string>
#include <vector>

namespace kovra {

// Libraries opened together by name, whose entry points are looked up in each in turn and in the
// libraries each loads. Never closed: what was resolved stays valid for the life of the process.
class SharedLibrary {
public:
    explicit SharedLibrary(const std::vector<std::string>& names);

    // False when a library could not be opened or an entry point asked for was not found.
    bool isComplete() const { return _error.empty(); }
    // The first thing missing, named; empty while nothing is.
    const std::string& getError() const { return _error; }

    // Sets `function` to the named entry point, or to null when it is missing.
    template <class Function> void resolve(const char* symbol, Function& function) {
        function = reinterpret_cast<Function>(lookUp(symbol));
    }

private:
    void* lookUp(const char* symbol);

    std::vector<void*> _handles;
    std::string _error;
};

// The members of a table of entry points listed once with an X-macro (`list`): a pointer per entry
// point, named and typed as the entry point itself, and resolve(SharedLibrary&), which fills them.
#define KOVRA_LIBRARY_ENTRY(name) decltype(&::name) name = nullptr;
#define KOVRA_LIBRARY_RESOLVE(name) library.resolve(#name, name);
#define KOVRA_LIBRARY_FUNCTIONS(list)                                                                        \
    list(KOVRA_LIBRARY_ENTRY) void resolve(SharedLibrary& library) {                                         \
        list(KOVRA_LIBRARY_RESOLVE)                                                                          \
    }

// The table of a library opened at the first load(), once for the process. `Table` names its files
// (kFiles) and what is lost without it (kLoss), and has KOVRA_LIBRARY_FUNCTIONS.
template <class Table> class LazyLibrary {
public:
    // The table; null, logged the first time, when a library or an entry point is missing.
    // Thread-safe.
    static const Table* load() {
        static Table table;
        static const bool complete = fill(table);
        return complete ? &table : nullptr;
    }

    // The table when an earlier load() gave it; null, without loading anything, otherwise.
    static const Table* ifLoaded() { return loaded().load(std::memory_order_acquire); }

    // The table, for code that only runs once load() has given it (it holds what the library made).
    static const Table& get() { return *ifLoaded(); }

private:
    static std::atomic<const Table*>& loaded() {
        static std::atomic<const Table*> table{nullptr};
        return table;
    }

    static bool fill(Table& table) {
        SharedLibrary library({std::begin(Table::kFiles), std::end(Table::kFiles)});
        table.resolve(library);
        if (!library.isComplete()) {
            log("%s: %s", Table::kLoss, library.getError().c_str());
            return false;
        }
        loaded().store(&table, std::memory_order_release);
        return true;
    }
};

} // namespace kovra
