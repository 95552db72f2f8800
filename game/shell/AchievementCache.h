// The file of achievements reported while the game service could not take them: a property-list
// dictionary of achievement identifier to percent complete, in the writable folder.
#pragma once

#include <map>
#include <string>
#include <string_view>

// Every change is written atomically (a crash leaves the old file or the new one); an empty cache
// has no file. A file that is not a dictionary is set aside under a new name, never trusted and never
// lost; entries that are not one of the game's achievements with a percent from 0 to 100 are dropped
// with a log line. Main thread only.
class AchievementCache {
public:
    using Entries = std::map<std::string, double, std::less<>>;

    explicit AchievementCache(std::string path) : _path(std::move(path)) {}

    // What the file holds now.
    Entries read() const;
    // Keeps the highest percent per identifier: true when the file was written.
    bool store(std::string_view id, double percent);
    // Takes out each entry the service acknowledged, unless the file now holds a higher percent for it.
    void forget(const Entries& acknowledged);
    // Removes the file.
    void clear();

    const std::string& path() const { return _path; }

private:
    void write(const Entries& entries);
    void setAside() const;

    std::string _path;
};
