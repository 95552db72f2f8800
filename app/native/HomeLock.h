// The game's hold on its home: one game at a time plays from a writable folder, so that two never
// overwrite each other's save or sign in as the same player.
#pragma once

#include <string>

namespace kovra {

// The exit code of a game that finds its home held by another.
inline constexpr int kExitHomeInUse = 4;

// An advisory lock on the writable folder itself (no file of its own), held until destruction and
// never passed to the programs the game starts.
class HomeLock {
public:
    enum class Outcome {
        Held,          // this game has the home
        HeldElsewhere, // another game has it: this one must stop
        Unavailable,   // the folder cannot be opened or locked (logged): the game goes on without the hold
    };

    // Locks the folder, which is there, without waiting.
    explicit HomeLock(const std::string& folder);
    ~HomeLock();
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

    Outcome outcome() const { return _outcome; }

private:
    int _fd = -1;
    Outcome _outcome = Outcome::Unavailable;
};

} // namespace kovra
