// The small files the program keeps in its home: read within their bound, and set aside under one
// form of name when they cannot be used.
#pragma once

#include <optional>
#include <string>

namespace kovra {

// The home's lock file, which the running game holds open: nothing else may replace it.
inline constexpr const char* kHomeLockFileName = "kovra.lock";

// "<path>.corrupt-<seconds since the epoch>", with "-2", "-3" and on appended when that name is taken
// (two files rejected in one second): the name a rejected file is kept under beside itself.
std::string corruptAsideName(const std::string& path);

// What became of a file set aside.
struct SetAside {
    std::string keptAs; // its aside name; empty when it could not be renamed
    int error = 0;      // errno when it could not
};

// Renames what is at the path (a file, a folder, a FIFO, a link) to a name of corruptAsideName's form
// that nothing else holds: the rename never replaces anything, and a name taken meanwhile gives way to
// the next. Each caller says its own line about it.
SetAside setAside(const std::string& path);

// What becomes of a file that is there but cannot be read within its bound.
enum class RefusedFile {
    Kept,     // left in place: the user's own file, which the program never writes
    SetAside, // renamed aside, so that the program's next write makes a good one and nothing is lost
};

// The text of a settings or state file of at most limits::kMaxSettingsFileSize bytes; nothing, quietly,
// when there is no such file. A folder, FIFO, device, larger file or unreadable file gives nothing with
// one log line naming it, why, and what became of it.
std::optional<std::string> readHomeFile(const std::string& path, RefusedFile refused);

} // namespace kovra
