// KABufferManager: sound file paths to the sound engine's sound ids, loaded on first use.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace kovra {

class KASoundEngine;

// Ids are dense from 0; a released id is reused before a new one, last released first. A file that
// fails to load keeps no entry, so the next request tries it again, and its id waits for reuse.
// The path is the key as given: two spellings of one file are two sounds. Main thread.
class KABufferManager {
public:
    // The engine is not retained; it must outlive every call.
    explicit KABufferManager(KASoundEngine* soundEngine);

    // The file's sound id, or -1 when it is not loaded and create is false or the load fails.
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads the file's buffer and frees its id; nothing for a file that is not loaded.
    void releaseBufferForFile(const std::string& filePath);
    // The id the next load takes when none is free.
    int nextBufferId() const { return _nextBufferId; }

private:
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    KASoundEngine* _soundEngine; // not retained
    int _nextBufferId = 0;
};

} // namespace kovra
