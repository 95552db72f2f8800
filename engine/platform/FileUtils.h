// FileUtils: the process-wide file layer — resource names resolved through search paths and
// resolution folders, whole-file and zip-entry reads, property lists and small file operations.
#pragma once

#include "engine/core/Data.h"
#include "engine/core/Value.h"

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kovra {

// Turns a resource name into an absolute path by trying each search path (outer loop) with each
// resolution folder (inner loop), and remembers each answer. A name that resolves nowhere comes
// back unchanged and is not remembered; the readers treat such a still-relative path as missing
// and never open it against the working directory. The platform form supplies the asset root,
// the writable folders and the existence test. Meant for the main thread.
class FileUtils {
public:
    // Builds the platform form on first use, which reads its environment (KOVRA_ASSETS,
    // KOVRA_HOME) then; null when its init fails, and the next call tries again.
    static FileUtils* getInstance();
    // Deletes the shared instance. The next getInstance builds a fresh one: this is how a test
    // picks up changed environment variables.
    static void destroyInstance();

    virtual ~FileUtils();
    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    // Empties the full-path cache.
    virtual void purgeCachedEntries();
    // Names resolved so far, with their absolute paths.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

    // ---- Reading whole files ----

    // The file as text, cut at its first NUL; empty when it cannot be read or is empty.
    virtual std::string getStringFromFile(const std::string& filename) const;
    // The file's bytes; null data when it cannot be read or is empty.
    virtual Data getDataFromFile(const std::string& filename) const;
    // The file's bytes in a malloc'd buffer for the caller to free, and their count in *size.
    // Null and 0 when it cannot be read or is empty. `mode` is a reading fopen mode ("rb").
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size) const;
    // One entry of a zip archive (found by exact, case-sensitive name) in a malloc'd buffer for the
    // caller to free. The archive's name is resolved like any other. Null and 0 when the archive
    // or entry is missing, the entry is empty or larger than limits::kMaxZipEntrySize, or it does
    // not inflate to exactly its declared size with a matching checksum.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size) const;

    // Names a file of the game's own that is there but cannot be used (unreadable, empty, cut short,
    // not the bytes the install wrote) as a broken install, in one line per file for the life of the
    // file layer: the install bounds them. Whole-file reads of paths under the asset root name theirs;
    // any thread.
    void nameBrokenInstall(const std::string& path, const std::string& why) const;
    // Whether any file layer of the process named a file so (the director's end drops the layer): a run
    // that met one did not play the game whole.
    static bool brokenInstallNamed();
    // Whether this file layer named the file (a name or a path) so: a caller that found it missing says
    // nothing more of it, one line naming a missing file.
    bool isNamedAsBroken(const std::string& filename) const;
    // Whether the absolute path is one of the game's own files (under the asset root), however it is
    // spelt.
    virtual bool isUnderAssetRoot(const std::string& path) const;
    // The path spelt one way: empty and "." parts dropped and "name/.." folded, from the text alone (links
    // are not followed), so that "a/./b", "a//b" and "a/c/../b" are all "a/b".
    static std::string normalisedPath(const std::string& path);

    // ---- Resolution ----

    // The absolute path of the first candidate that the install's list names, there or not (reading
    // it names a missing one as a broken install): no other file of that name stands in for one of the
    // install's own. Where the list names none, the first candidate that exists. An absolute name as it
    // is; the name itself when nothing is found.
    virtual std::string fullPathForFilename(const std::string& filename) const;
    // What fullPathForFilename would answer once these were the search paths, found now without
    // changing the search paths or the cache: for work that starts before the paths are set.
    std::string fullPathInSearchPaths(const std::string& filename,
                                      const std::vector<std::string>& searchPaths) const;
    // Reads a lookup file: a dictionary with "metadata" → {"version": 1} and "filenames" →
    // {requested name: replacement}. Any other version leaves the current dictionary.
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // The relative file's folder (up to its last "/") followed by the replaced name.
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile) const;
    // Each folder gets a trailing "/"; the empty folder is added at the end unless given.
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    // Keeps the cache: names already resolved keep their paths.
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    // Relative paths get the default root in front, each gets a trailing "/", and the default root
    // is added at the end unless one of them is it.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;

    // ---- Folders of the user ----

    // Absolute, with a trailing "/", created when first asked for.
    virtual std::string getWritablePath() const = 0;
    virtual std::string getCachesPath() const = 0;

    // Stored for callers; the file layer takes no action on it.
    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // ---- Property lists (XML, see PropertyList.h) ----

    // Empty when the file is missing, unreadable or not a dictionary.
    virtual ValueMap getValueMapFromFile(const std::string& filename) const;
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize) const;
    // Replaces the file at the absolute path atomically; false, with a log line, when it cannot.
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath) const;
    // Empty when the file is missing, unreadable or not an array.
    virtual ValueVector getValueVectorFromFile(const std::string& filename) const;

    // ---- Existence and file operations ----

    // Directories count as existing; a file the install's list names only when it is there, and one
    // that is not is named as a broken install (nameBrokenInstall).
    virtual bool isFileExist(const std::string& filename) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    // A relative path is tried as search path + path + resolution folder, in that order.
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    // Creates every missing folder along the path (a path of one component included).
    virtual bool createDirectory(const std::string& dirPath);
    // Only for a path ending in "/": removes the whole tree without following symbolic links.
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    // Renames path + oldname to path + name (no separator added).
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    // Bytes; 0 for a relative name that does not resolve, -1 when an absolute path does not exist.
    virtual long getFileSize(const std::string& filepath) const;

protected:
    FileUtils() = default;

    // Puts the default root in the search paths and the empty folder in the resolution order.
    virtual bool init();
    // The lookup dictionary's replacement for the name, or the name itself.
    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    // Why the bytes read whole from the path (under the asset root) are not the ones the install wrote
    // there; empty when they are, or when nothing says what it wrote.
    virtual std::string installMismatch(const std::string& path, const unsigned char* bytes,
                                        std::size_t size) const;
    // Whether the install's list names the absolute path, however it is spelt; false without a list.
    virtual bool isListedInInstall(const std::string& path) const;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    // Splits the name at its last "/" and asks for search path + its folder + resolution folder.
    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    // The path of the file in the folder when it exists, else the empty string.
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;
    // Like fullPathForFilename, but the empty string when nothing was found.
    virtual std::string searchFullPathForFilename(const std::string& filename) const;

private:
    // The search paths as setSearchPaths keeps them.
    std::vector<std::string> completedSearchPaths(const std::vector<std::string>& searchPaths) const;
    // The first candidate that exists under the paths; empty when none does.
    std::string findInSearchPaths(const std::string& filename,
                                  const std::vector<std::string>& searchPaths) const;
    // The resolved path, or the empty string when it is still relative (not found).
    std::string resolvedPath(const std::string& filename) const;
    Data readWholeFile(const std::string& filename, bool text) const;
    // The resolved file's bytes with `extra` spare bytes after them (see readWholeFile); null when it
    // does not resolve or gives nothing.
    unsigned char* readResolvedFile(const std::string& filename, std::size_t extra, std::size_t& size) const;
    void clearCaches();

    static FileUtils* s_sharedFileUtils;
    static bool s_popupNotify;
    static std::atomic<bool> s_brokenInstallNamed;

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrder; // each ends in "/" unless empty
    std::vector<std::string> _searchPaths;            // each ends in "/" unless empty
    std::string _defaultResRootPath;                  // empty: the asset root itself
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    // Folders found by isDirectoryExist, kept apart so that a folder never answers a file lookup.
    mutable std::unordered_map<std::string, std::string> _directoryCache;
    // The files named as a broken install; images are read on the texture loader's thread too.
    mutable std::mutex _brokenNamedMutex;
    mutable std::unordered_set<std::string> _brokenNamed;
};

} // namespace kovra
