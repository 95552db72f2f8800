// Reading, checking and writing the achievements cache.
#include "game/shell/AchievementCache.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HomeFile.h"
#include "engine/platform/PropertyList.h"
#include "game/shell/GameServiceIds.h"

#include <cmath>
#include <cstdio>

using namespace kovra;

namespace {

bool isPercent(const Value& value) {
    const Value::Type type = value.getType();
    // Only numeric value types count. A string or boolean is rejected even if it would convert.
    if (type != Value::Type::INTEGER && type != Value::Type::FLOAT && type != Value::Type::DOUBLE) {
        return false;
    }
    const double percent = value.asDouble();
    // NaN, infinities and values outside 0 to 100 are rejected: 100 passes, while 100.5 and -1
    // fail.
    return std::isfinite(percent) && percent >= 0.0 && percent <= 100.0;
}

} // namespace

AchievementCache::Entries AchievementCache::read() const {
    FileUtils* files = FileUtils::getInstance();
    // A missing file is how the empty cache is stored, so it reads as empty rather than as an
    // error.
    if (!files->isFileExist(_path)) {
        return {};
    }
    ValueMap map;
    if (!readPropertyList(files->getStringFromFile(_path), map)) {
        // A file that does not parse as a dictionary is moved out of the way and the cache reads
        // as empty. The next write then starts a fresh file.
        setAside();
        return {};
    }
    Entries entries;
    for (const auto& [id, value] : map) {
        // Dropped entries disappear from the file at the next write, because every write starts
        // from read().
        if (achievementInfo(id) == nullptr || !isPercent(value)) {
            log("[GameCenter] the achievements cache holds \"%s\", which is no achievement with a percent; "
                "it is dropped",
                id.c_str());
            continue;
        }
        entries[id] = value.asDouble();
    }
    return entries;
}

bool AchievementCache::store(std::string_view id, double percent) {
    // The file is read again on each call, so it stays the only record. Example: cached 50, store
    // 40 returns false and writes nothing; store 75 writes 75.
    Entries entries = read();
    const auto found = entries.find(id);
    if (found != entries.end() && found->second >= percent) {
        return false;
    }
    entries[std::string(id)] = percent;
    write(entries);
    return true;
}

void AchievementCache::forget(const Entries& acknowledged) {
    Entries entries = read();
    for (const auto& [id, percent] : acknowledged) {
        const auto found = entries.find(id);
        // An entry goes only when the cached percent is at most the acknowledged one. Example:
        // cached 80, acknowledged 50 keeps 80, since that higher value has not been confirmed.
        if (found != entries.end() && found->second <= percent) {
            entries.erase(found);
        }
    }
    // The file is rewritten even when nothing was removed, which also drops the invalid entries
    // read() skipped.
    write(entries);
}

void AchievementCache::clear() {
    FileUtils* files = FileUtils::getInstance();
    if (files->isFileExist(_path)) {
        files->removeFile(_path);
    }
}

void AchievementCache::write(const Entries& entries) {
    if (entries.empty()) {
        // An empty cache is kept as no file at all.
        clear();
        return;
    }
    ValueMap map;
    for (const auto& [id, percent] : entries) {
        map.emplace(id, Value(percent));
    }
    if (!FileUtils::getInstance()->writeToFile(map, _path)) {
        // A failed write is only logged; the caller is not told.
        log("[GameCenter] the achievements cache could not be written to %s", _path.c_str());
    }
}

// The file stays for whoever wants to look at it; the game starts a new one.
void AchievementCache::setAside() const {
    const SetAside aside = kovra::setAside(_path);
    // An empty keptAs means the move failed. The file is then removed so that the next read does
    // not meet it again.
    if (aside.keptAs.empty()) {
        log("[GameCenter] the achievements cache %s is not a dictionary and cannot be moved aside; it is "
            "removed",
            _path.c_str());
        FileUtils::getInstance()->removeFile(_path);
        return;
    }
    log("[GameCenter] the achievements cache is not a dictionary; it is set aside as %s",
        aside.keptAs.c_str());
}
