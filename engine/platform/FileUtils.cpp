// FileUtils: the shared instance, search-path resolution with its cache, the readers, zip entries,
// property lists and the directory operations.
#include "engine/platform/FileUtils.h"

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtilsLinux.h"
#include "engine/platform/PropertyList.h"
#include "engine/platform/RegularFile.h"

#include <minizip/unzip.h>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kovra {
namespace {

// Open directories the tree walk of removeDirectory may hold at once.
constexpr int kMaxOpenDirectories = 64;
// Entry names longer than this are cut in the information read before an entry is opened.
constexpr unsigned long kZipNameCapacity = 260;

// An empty path stays empty, so the empty resolution folder adds nothing to a joined path.
std::string withTrailingSlash(const std::string& path) {
    return path.empty() || path.back() == '/' ? path : path + '/';
}

// Why a file that was opened gave nothing or less than its size at opening; empty when it was read whole.
std::string readProblem(const OpenedFile& file, long long read) {
    // A negative count means the read itself failed; refusalReason words it from the outcome and
    // error of the open.
    if (read < 0) {
        return refusalReason(file.outcome, file.error, limits::kMaxFileReadSize);
    }
    if (file.size == 0) {
        return "is empty";
    }
    // For example 40 of 100 bytes gives "reads short (40 of 100 bytes)".
    if (static_cast<std::size_t>(read) < file.size) {
        return "reads short (" + std::to_string(read) + " of " + std::to_string(file.size) + " bytes)";
    }
    return {};
}

// The whole of a regular file in a malloc'd buffer with `extra` spare bytes after the data, and
// the count of bytes read. Null for anything else: a folder or a pipe is never read or waited on,
// a file over the read limit is logged, an empty file gives nothing, a read error fails. `problem`
// says why a file that is there gave nothing or less than its size; empty for a missing file.
unsigned char* readFileBytes(const std::string& path, std::size_t extra, std::size_t& size,
                             std::string& problem) {
    // Every null return leaves size at 0.
    size = 0;
    OpenedFile file = openBoundedFile(path, limits::kMaxFileReadSize);
    if (file.outcome == FileReadOutcome::TooLarge) {
        // Logged here, with problem left empty.
        log("FileUtils: %s is larger than %zu bytes; not read", path.c_str(), limits::kMaxFileReadSize);
        return nullptr;
    }
    if (file.outcome != FileReadOutcome::Read) {
        problem = refusalReason(file.outcome, file.error, limits::kMaxFileReadSize);
        return nullptr;
    }
    // The spare bytes after the data let readWholeFile add a terminator without another
    // allocation.
    auto* bytes = static_cast<unsigned char*>(std::malloc(file.size + extra));
    if (bytes == nullptr) {
        ::close(file.fd);
        return nullptr;
    }
    const long long read = readOpenedFile(file, bytes);
    problem = readProblem(file, read);
    // An empty file reads 0 and gives null, with "is empty" in problem.
    if (read <= 0) {
        std::free(bytes);
        return nullptr;
    }
    // A short read still hands back its bytes; size is the count read, and problem says it was
    // short.
    size = static_cast<std::size_t>(read);
    return bytes;
}

// Reads the open entry whole; null unless exactly the declared size came out.
unsigned char* readOpenZipEntry(unzFile zip, std::size_t declared, std::size_t& size) {
    // readZipEntry has already checked that declared is above zero and within the entry limit.
    auto* bytes = static_cast<unsigned char*>(std::malloc(declared));
    std::size_t total = 0;
    while (bytes != nullptr && total < declared) {
        const int read = unzReadCurrentFile(zip, bytes + total, static_cast<unsigned>(declared - total));
        // 0 is the end of the entry and a negative count an error; either ends the loop with total
        // short.
        if (read <= 0) {
            break;
        }
        total += static_cast<std::size_t>(read);
    }
    // Closing checks the checksum, once the whole entry has been read.
    const bool checked = unzCloseCurrentFile(zip) == UNZ_OK;
    // A failed allocation, a short read or a failed close each gives null, and the buffer is
    // freed.
    if (bytes == nullptr || total != declared || !checked) {
        std::free(bytes);
        return nullptr;
    }
    size = total;
    return bytes;
}

unsigned char* readZipEntry(unzFile zip, const std::string& archive, const std::string& entry,
                            std::size_t& size) {
    // The name is only a place for unzGetCurrentFileInfo to write; nothing reads it afterwards.
    char name[kZipNameCapacity];
    unz_file_info info{};
    // The 1 asks minizip for a case-sensitive match of the entry name.
    if (unzLocateFile(zip, entry.c_str(), 1) != UNZ_OK ||
        unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return nullptr;
    }
    // An empty entry is refused here as well as an oversized one, so malloc is never asked for
    // zero bytes.
    if (info.uncompressed_size == 0 || info.uncompressed_size > limits::kMaxZipEntrySize) {
        log("FileUtils: zip entry %s in %s has an unusable size (%lu bytes)", entry.c_str(), archive.c_str(),
            info.uncompressed_size);
        return nullptr;
    }
    // A failure to locate or open the entry returns null without a log line.
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return nullptr;
    }
    unsigned char* bytes = readOpenZipEntry(zip, info.uncompressed_size, size);
    if (bytes == nullptr) {
        log("FileUtils: zip entry %s in %s is damaged", entry.c_str(), archive.c_str());
    }
    return bytes;
}

// With FTW_DEPTH an entry's children come before it, so std::remove meets every folder already
// emptied; returning -1 stops the walk and makes nftw fail.
int removeTreeEntry(const char* path, const struct stat*, int, struct FTW*) {
    if (std::remove(path) != 0) {
        log("Fail to remove:%s ", path);
        return -1;
    }
    return 0;
}

// Each prefix of the path that ends at a "/" or "\\", then the rest when there is any.
std::vector<std::string> pathComponents(const std::string& path) {
    // For a/b\c the parts are "a/", "b\" and "c"; for /x/ they are "/" and "x/".
    std::vector<std::string> components;
    std::size_t start = 0;
    for (std::size_t found = path.find_first_of("/\\"); found != std::string::npos;
         found = path.find_first_of("/\\", start)) {
        components.push_back(path.substr(start, found - start + 1));
        start = found + 1;
    }
    if (start < path.size()) {
        components.push_back(path.substr(start));
    }
    return components;
}

bool canOpenDirectory(const std::string& path) {
    // Opening the directory is the existence test; the handle is closed at once.
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) {
        return false;
    }
    ::closedir(directory);
    return true;
}

} // namespace

FileUtils* FileUtils::s_sharedFileUtils = nullptr;
bool FileUtils::s_popupNotify = true;
// Atomic because nameBrokenInstall sets it under _brokenNamedMutex while brokenInstallNamed()
// reads it without the lock.
std::atomic<bool> FileUtils::s_brokenInstallNamed{false};

// ---- Lifetime ----

FileUtils* FileUtils::getInstance() {
    // Built on first call; if init() fails nothing is kept, so the next call tries again.
    if (s_sharedFileUtils != nullptr) {
        return s_sharedFileUtils;
    }
    FileUtils* fresh = new FileUtilsLinux();
    if (!fresh->init()) {
        delete fresh;
        return nullptr;
    }
    s_sharedFileUtils = fresh;
    return s_sharedFileUtils;
}

void FileUtils::destroyInstance() {
    // The next getInstance() builds a fresh FileUtilsLinux.
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

FileUtils::~FileUtils() = default;

bool FileUtils::init() {
    // Until setSearchPaths, the default root is the one search path and the empty folder the one
    // resolution, so a name resolves to root plus name.
    _searchPaths.push_back(_defaultResRootPath);
    _searchResolutionsOrder.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries() {
    clearCaches();
}

void FileUtils::clearCaches() {
    // Both caches hold answers that depend on the search paths, the resolutions and the lookup
    // dictionary, so the setters of these call this first.
    _fullPathCache.clear();
    _directoryCache.clear();
}

// ---- Configuration ----

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    clearCaches();
    _searchPaths = completedSearchPaths(searchPaths);
}

std::vector<std::string> FileUtils::completedSearchPaths(const std::vector<std::string>& searchPaths) const {
    std::vector<std::string> completed;
    bool hasDefaultRoot = false;
    for (const std::string& given : searchPaths) {
        // Relative entries hang under the default root: with root /r/, {"hd", "/abs"} becomes
        // {"/r/hd/", "/abs/", "/r/"}.
        std::string path = isAbsolutePath(given) ? given : _defaultResRootPath + given;
        path = withTrailingSlash(path);
        // The test runs after the slash is added, so an entry spelled without one still counts as
        // the root.
        hasDefaultRoot = hasDefaultRoot || path == _defaultResRootPath;
        completed.push_back(std::move(path));
    }
    // Appending the root last makes it the fallback searched after every given path.
    if (!hasDefaultRoot) {
        completed.push_back(_defaultResRootPath);
    }
    return completed;
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    return _searchPaths;
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    clearCaches();
    _searchResolutionsOrder.clear();
    bool hasEmptyFolder = false;
    for (const std::string& folder : searchResolutionsOrder) {
        // withTrailingSlash keeps "" empty, so an empty entry is still seen here; {"hd"} becomes
        // {"hd/", ""}.
        hasEmptyFolder = hasEmptyFolder || folder.empty();
        _searchResolutionsOrder.push_back(withTrailingSlash(folder));
    }
    if (!hasEmptyFolder) {
        _searchResolutionsOrder.push_back("");
    }
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    const std::string folder = withTrailingSlash(order);
    if (front) {
        // Front makes the folder tried first; a folder already present is added again.
        _searchResolutionsOrder.insert(_searchResolutionsOrder.begin(), folder);
    } else {
        _searchResolutionsOrder.push_back(folder);
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const {
    return _searchResolutionsOrder;
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    clearCaches();
    _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    // fullPathForFilename gives the name back unchanged when nothing is found, so this is empty
    // only for an empty name.
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return;
    }
    const ValueMap dictionary = getValueMapFromFile(fullPath);
    const auto metadata = dictionary.find("metadata");
    if (metadata == dictionary.end() || metadata->second.getType() != Value::Type::MAP) {
        // Without a metadata map holding version 1 the current lookup dictionary is kept.
        return;
    }
    const ValueMap& fields = metadata->second.asValueMap();
    const auto version = fields.find("version");
    if (version == fields.end() || version->second.asInt() != 1) {
        return;
    }
    const auto filenames = dictionary.find("filenames");
    const bool present = filenames != dictionary.end() && filenames->second.getType() == Value::Type::MAP;
    // A valid file without a filenames map clears the dictionary.
    setFilenameLookupDictionary(present ? filenames->second.asValueMap() : ValueMap());
}

void FileUtils::setPopupNotify(bool notify) {
    // Static, so every instance shares it.
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const {
    return s_popupNotify;
}

// ---- Resolution ----

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    // Empty and absolute names come back as given and are never cached.
    if (filename.empty() || isAbsolutePath(filename)) {
        return filename;
    }
    const auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) {
        return cached->second;
    }
    // A miss is not cached, so later calls search the disk again; the name returned unchanged is
    // how searchFullPathForFilename tells a miss.
    std::string fullPath = findInSearchPaths(filename, _searchPaths);
    if (fullPath.empty()) {
        return filename;
    }
    _fullPathCache.emplace(filename, fullPath);
    return fullPath;
}

std::string FileUtils::fullPathInSearchPaths(const std::string& filename,
                                             const std::vector<std::string>& searchPaths) const {
    if (filename.empty() || isAbsolutePath(filename)) {
        return filename;
    }
    // The given paths are completed as setSearchPaths would complete them, and the cache is
    // neither read nor filled, since it belongs to _searchPaths.
    const std::string fullPath = findInSearchPaths(filename, completedSearchPaths(searchPaths));
    return fullPath.empty() ? filename : fullPath;
}

// A file that a packager's pattern left out of one folder while another folder holds a file of its
// name must not pass for it: the first place the install's list names wins over any other file found.
std::string FileUtils::findInSearchPaths(const std::string& filename,
                                         const std::vector<std::string>& searchPaths) const {
    // The lookup dictionary renames first. Search paths are the outer loop and resolutions the
    // inner: with paths {"/a/", "/r/"} and resolutions {"hd/", ""}, the folders tried are /a/hd/,
    // /a/, /r/hd/, then /r/.
    const std::string replaced = getNewFilename(filename);
    std::string firstFound;
    for (const std::string& searchPath : searchPaths) {
        for (const std::string& resolution : _searchResolutionsOrder) {
            std::string fullPath = getPathForFilename(replaced, resolution, searchPath);
            if (fullPath.empty()) {
                continue;
            }
            if (isListedInInstall(fullPath)) {
                return fullPath;
            }
            // An unlisted hit is returned only when no listed one turns up; the earliest of them
            // is kept.
            if (firstFound.empty()) {
                firstFound = std::move(fullPath);
            }
        }
    }
    return firstFound;
}

std::string FileUtils::getNewFilename(const std::string& filename) const {
    const auto found = _filenameLookupDict.find(filename);
    // Names missing from the dictionary pass through as they are.
    return found == _filenameLookupDict.end() ? filename : found->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    const std::size_t slash = filename.find_last_of('/');
    // The name's own folder goes before the resolution folder: ui/button.png with resolution hd/
    // under /r/ is looked for as /r/ui/hd/button.png.
    const std::string folder = slash == std::string::npos ? "" : filename.substr(0, slash + 1);
    const std::string baseName = slash == std::string::npos ? filename : filename.substr(slash + 1);
    return getFullPathForDirectoryAndFilename(searchPath + folder + resolutionDirectory, baseName);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const {
    const std::string path = withTrailingSlash(directory) + filename;
    // Empty when isFileExistInternal says the joined path is not there.
    return isFileExistInternal(path) ? path : std::string();
}

std::string FileUtils::searchFullPathForFilename(const std::string& filename) const {
    if (isAbsolutePath(filename)) {
        return filename;
    }
    std::string fullPath = fullPathForFilename(filename);
    // A miss shows as the unchanged name coming back, turned here into an empty string.
    return fullPath == filename ? std::string() : fullPath;
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile) const {
    // Everything up to the last slash of relativeFile is kept; with no slash rfind gives npos,
    // npos + 1 is 0, and only the renamed filename remains.
    return relativeFile.substr(0, relativeFile.rfind('/') + 1) + getNewFilename(filename);
}

std::string FileUtils::resolvedPath(const std::string& filename) const {
    std::string fullPath = fullPathForFilename(filename);
    // An unresolved relative name comes back unchanged and is not absolute, so it gives empty here
    // and is never read from the working folder.
    return isAbsolutePath(fullPath) ? fullPath : std::string();
}

// ---- Reading ----

unsigned char* FileUtils::readResolvedFile(const std::string& filename, std::size_t extra,
                                           std::size_t& size) const {
    size = 0;
    const std::string fullPath = resolvedPath(filename);
    if (fullPath.empty()) {
        return nullptr;
    }
    std::string problem;
    unsigned char* bytes = readFileBytes(fullPath, extra, size, problem);
    // Files outside the asset root are returned as read, with no install checks.
    if (!isUnderAssetRoot(fullPath)) {
        return bytes;
    }
    // A listed file that gave no bytes and no reason is named missing.
    if (bytes == nullptr && problem.empty() && isListedInInstall(fullPath)) {
        problem = "is missing";
    }
    // A file garbled or cut to other bytes than the install wrote is not handed to a decoder, which
    // might make a page without its buttons of it.
    if (problem.empty() && bytes != nullptr) {
        // Only a file that read whole is compared with what the install wrote; a mismatch drops
        // the bytes and sets size back to 0.
        problem = installMismatch(fullPath, bytes, size);
        if (!problem.empty()) {
            std::free(bytes);
            bytes = nullptr;
            size = 0;
        }
    }
    if (!problem.empty()) {
        // A short read is named as broken, yet its bytes are still returned.
        nameBrokenInstall(fullPath, problem);
    }
    return bytes;
}

void FileUtils::nameBrokenInstall(const std::string& path, const std::string& why) const {
    // Normalising first makes spellings such as ./a and a/b/../a name one file once.
    const std::string named = normalisedPath(path);
    const std::lock_guard lock(_brokenNamedMutex);
    // insert answers false for a path already named, so each file is logged once and the flag is
    // set on the first.
    if (_brokenNamed.insert(named).second) {
        log("The game's own file %s %s; the install is broken", named.c_str(), why.c_str());
        s_brokenInstallNamed = true;
    }
}

bool FileUtils::brokenInstallNamed() {
    return s_brokenInstallNamed;
}

bool FileUtils::isNamedAsBroken(const std::string& filename) const {
    // Relative names are resolved first, as a read would resolve them, so the spelling matches
    // what nameBrokenInstall stored.
    const std::string named =
        normalisedPath(isAbsolutePath(filename) ? filename : fullPathForFilename(filename));
    const std::lock_guard lock(_brokenNamedMutex);
    return _brokenNamed.contains(named);
}

std::string FileUtils::installMismatch(const std::string&, const unsigned char*, std::size_t) const {
    // The base class finds no mismatch, places nothing under the asset root and lists nothing in
    // the install.
    return {};
}

bool FileUtils::isUnderAssetRoot(const std::string&) const {
    return false;
}

bool FileUtils::isListedInInstall(const std::string&) const {
    return false;
}

// One pass over the parts, without std::filesystem's lexically_normal, which costs some ten times as
// much: every look-up of a name spells each place it tries this way.
std::string FileUtils::normalisedPath(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::string normal;
    normal.reserve(path.size());
    std::size_t foldable = 0; // named parts kept, which a later ".." takes away
    bool endsInFolder = false;
    // Each pass takes the part up to the next slash; /a/./b/../c/ keeps a, skips ., adds b, folds
    // it away at .., adds c, and gives /a/c/.
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part(path.data() + start, end - start);
        start = end + 1;
        // Recomputed for each part, so only the last decides: a slash after it, or a last part of
        // . or .., makes the result name a folder.
        endsInFolder = end < path.size() || part == "." || part == "..";
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == ".." && foldable > 0) {
            const std::size_t slash = normal.rfind('/');
            // No slash means the only kept part was the first, so the string empties.
            normal.resize(slash == std::string::npos ? 0 : slash);
            --foldable;
            continue;
        }
        // Above the root of an absolute path .. goes nowhere: /.. gives /.
        if (part == ".." && absolute) {
            continue;
        }
        // An unfoldable .. in a relative path is kept and never counted as foldable: ../x gives
        // ../x, and ../x/.. gives ../.
        foldable += part == ".." ? 0 : 1;
        normal += normal.empty() ? "" : "/";
        normal += part;
    }
    if (absolute) {
        return "/" + normal + (endsInFolder && !normal.empty() ? "/" : "");
    }
    if (normal.empty()) {
        // A relative path that folds to nothing, such as a/.., gives .; only an empty input gives
        // empty.
        return path.empty() ? "" : ".";
    }
    return endsInFolder ? normal + "/" : normal;
}

Data FileUtils::readWholeFile(const std::string& filename, bool text) const {
    std::size_t size = 0;
    // Text asks for one spare byte so the terminator fits after the data.
    unsigned char* bytes = readResolvedFile(filename, text ? 1 : 0, size);
    Data data;
    if (bytes != nullptr) {
        if (text) {
            // size is at most the bytes read, so this index lands in the spare byte.
            bytes[size] = '\0';
        }
        data.fastSet(bytes, static_cast<ssize_t>(size));
    }
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    const Data data = readWholeFile(filename, true);
    // Building from a char pointer stops at the first zero byte, so text with an embedded NUL
    // comes back cut there.
    return data.isNull() ? std::string() : std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::getDataFromFile(const std::string& filename) const {
    return readWholeFile(filename, false);
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) const {
    assert(size != nullptr && mode != nullptr && mode[0] == 'r' && "getFileData reads only");
    *size = 0;
    // Release builds skip the assert, so a mode not for reading is refused here with size 0; only
    // the first letter is looked at, and r and rb read alike.
    if (mode == nullptr || mode[0] != 'r') {
        log("FileUtils: getFileData of %s with a mode that is not for reading", filename.c_str());
        return nullptr;
    }
    std::size_t read = 0;
    unsigned char* bytes = readResolvedFile(filename, 0, read);
    *size = static_cast<ssize_t>(read);
    return bytes;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) const {
    assert(size != nullptr);
    *size = 0;
    const std::string archive = resolvedPath(zipFilePath);
    // The archive must resolve to an absolute path naming a regular file.
    if (archive.empty() || !isRegularFile(archive)) {
        return nullptr;
    }
    unzFile zip = unzOpen(archive.c_str());
    if (zip == nullptr) {
        return nullptr;
    }
    std::size_t read = 0;
    unsigned char* bytes = readZipEntry(zip, archive, filename, read);
    // The archive is closed whether or not the entry came out; *size stays 0 on failure.
    unzClose(zip);
    *size = static_cast<ssize_t>(read);
    return bytes;
}

// ---- Property lists ----

ValueMap FileUtils::getValueMapFromFile(const std::string& filename) const {
    const Data data = getDataFromFile(filename);
    return getValueMapFromData(reinterpret_cast<const char*>(data.getBytes()),
                               static_cast<int>(data.getSize()));
}

ValueMap FileUtils::getValueMapFromData(const char* filedata, int filesize) const {
    ValueMap map;
    // Null or empty data gives an empty map without parsing.
    if (filedata != nullptr && filesize > 0) {
        readPropertyList(std::string_view(filedata, static_cast<std::size_t>(filesize)), map);
    }
    return map;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) const {
    const Data data = getDataFromFile(filename);
    ValueVector vector;
    // A file that gave nothing yields an empty vector.
    if (!data.isNull()) {
        readPropertyList(std::string_view(reinterpret_cast<const char*>(data.getBytes()),
                                          static_cast<std::size_t>(data.getSize())),
                         vector);
    }
    return vector;
}

bool FileUtils::writeToFile(const ValueMap& dict, const std::string& fullPath) const {
    assert(isAbsolutePath(fullPath) && "writeToFile takes an absolute path");
    // The assert stops debug builds; release builds log and answer false.
    if (!isAbsolutePath(fullPath)) {
        log("FileUtils: writeToFile needs an absolute path, not \"%s\"", fullPath.c_str());
        return false;
    }
    const std::string text = writePropertyList(dict);
    return writeFileAtomically(fullPath, text.data(), text.size());
}

// ---- Existence and file operations ----

// A look-up answers a listed file where the list places it, there or not. A caller that asks before
// reading never reads one that is gone, so the asking names it, as the read would have.
bool FileUtils::isFileExist(const std::string& filename) const {
    // Relative names go through the search; no match gives an empty path and false.
    const std::string path = isAbsolutePath(filename) ? filename : searchFullPathForFilename(filename);
    if (path.empty()) {
        return false;
    }
    if (isFileExistInternal(path)) {
        return true;
    }
    if (isListedInInstall(path)) {
        nameBrokenInstall(path, "is missing");
    }
    return false;
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    // Only a leading slash marks an absolute path.
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as one.
    return ::stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (isAbsolutePath(dirPath)) {
        return isDirectoryExistInternal(dirPath);
    }
    const auto cached = _directoryCache.find(dirPath);
    if (cached != _directoryCache.end()) {
        // A cached hit is checked on disk again, so a folder removed since answers false while its
        // entry stays cached.
        return isDirectoryExistInternal(cached->second);
    }
    for (const std::string& searchPath : _searchPaths) {
        for (const std::string& resolution : _searchResolutionsOrder) {
            // The resolution folder goes after dirPath: maps/ under /r/ with hd/ is tried as
            // /r/maps/hd/.
            const std::string candidate = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(candidate)) {
                // Only hits are cached; a miss searches again next time.
                _directoryCache.emplace(dirPath, candidate);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& dirPath) {
    // A relative path found under any search path counts as existing.
    if (isDirectoryExist(dirPath)) {
        return true;
    }
    std::string prefix;
    for (const std::string& component : pathComponents(dirPath)) {
        prefix += component;
        // Prefixes that open as folders are skipped, and a mkdir that fails with EEXIST still
        // counts as done; the mode 0777 is narrowed by the process umask.
        if (!canOpenDirectory(prefix) && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath) {
    // A path that does not end in a slash is refused.
    if (!dirPath.empty() && dirPath.back() != '/') {
        return false;
    }
    // FTW_PHYS walks symbolic links as links, so the link is removed and not its target; the
    // folder itself goes last.
    return ::nftw(dirPath.c_str(), removeTreeEntry, kMaxOpenDirectories, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtils::removeFile(const std::string& filepath) {
    return std::remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    // path is joined with no separator, so it must end in one.
    return std::rename((path + oldname).c_str(), (path + name).c_str()) == 0;
}

long FileUtils::getFileSize(const std::string& filepath) const {
    const std::string path = isAbsolutePath(filepath) ? filepath : searchFullPathForFilename(filepath);
    if (path.empty()) {
        // 0 means the name did not resolve; -1 means stat failed on a resolved path.
        return 0;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

} // namespace kovra
