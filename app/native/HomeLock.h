// The game's hold on its home: one game at a time plays from a writable folder, so that two never
// overwrite each other's save or sign in as the same player.
#pragma once

#include <string>

namespace kovra {

// The exit code of a game that finds its home held by another.
inline constexpr int kExitHomeInUse = 4;

// The lock file in the home, under an open-file-description lock (which network file systems with a
// lock manager share between machines too), and the folder itself under flock (which holds where the
// lock file cannot be written, a read-only home). Held until destruction, never passed to the programs
// the game starts. A home folder moved aside while a game runs takes that game's lock file with it.
class HomeLock {
public:
    enum class Outcome {
        Held,          // this game has the home
        HeldElsewhere, // another game has it: this one must stop
        Unavailable,   // neither lock can be taken (logged): the game goes on without the hold
    };

    // Locks the folder, which is there, without waiting; nothing is made in it while another holds it.
    explicit HomeLock(const std::string& folder);
    ~HomeLock();
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

    Outcome outcome() const { return _outcome; }

private:
    int _folderFd = -1;
    int _fileFd = -1;
    Outcome _outcome = Outcome::Unavailable;
};

} // namespace kovra
