// The small files the program keeps in its home: read within their bound, and set aside under one
// form of name when they cannot be used.
#pragma once

#include <optional>
#include <string>

namespace kovra {

// "<path>.corrupt-<seconds since the epoch>", with "-2", "-3" and on appended when that name is taken
// (two files rejected in one second): the name a rejected file is kept under beside itself.
std::string corruptAsideName(const std::string& path);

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
