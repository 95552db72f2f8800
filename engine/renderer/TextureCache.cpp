// TextureCache: the table, synchronous loading, and the loader thread with its delivery.
#include "engine/renderer/TextureCache.h"

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/core/StringUtils.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace kovra {
namespace {

// Each line of the texture report is cut to this size, terminator included.
constexpr int kInfoLineSize = 4095;

// The format attribute lets the compiler check the arguments against the format string.
std::string infoLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string infoLine(const char* format, ...) {
    char line[kInfoLineSize];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text to 4094 characters plus the terminator, so an over-long line loses
    // its tail, including the newline. A negative result (an encoding error) gives an empty
    // string.
    const int written = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return written < 0 ? std::string() : std::string(line);
}

} // namespace

// Releases the object instead of deleting it, for smart pointers that hold Ref objects.
void TextureCache::RefReleaser::operator()(Ref* object) const {
    object->release();
}

// ---- Creation ----

TextureCache::TextureCache(Scheduler* scheduler) : _scheduler(scheduler) {
    // The scheduler is retained for the cache's lifetime and released in the destructor.
    _scheduler->retain();
}

// The order matters. Decode-ahead workers are joined first, because they write into objects the
// table is about to destroy. The loader thread is then stopped, the callback unscheduled and the
// scheduler released, and only then are the textures dropped.
TextureCache::~TextureCache() {
    forgetDecodesAhead();
    if (_loadingThread.joinable()) {
        waitForQuit();
    }
    // Outstanding async requests keep the callback scheduled on this object, so it is removed
    // before the cache goes.
    if (_asyncRefCount > 0) {
        _scheduler->unschedule(schedule_selector(TextureCache::addImageAsyncCallBack), this);
    }
    _scheduler->release();
    removeAllTextures();
}

std::string TextureCache::getDescription() const {
    return StringUtils::format("<TextureCache | Number of textures = %d>",
                               static_cast<int>(_textures.size()));
}

// ---- The table ----

Texture2D* TextureCache::find(const std::string& key) const {
    // No lock is taken here. store and removeIf lock because isStoredForLoader reads the table
    // from the loader thread, while the writes themselves happen on the main thread.
    const auto found = _textures.find(key);
    return found == _textures.end() ? nullptr : found->second;
}

std::string TextureCache::fullPathOf(const std::string& name) {
    const FileUtils* files = FileUtils::getInstance();
    return files != nullptr ? files->fullPathForFilename(name) : name;
}

void TextureCache::store(const std::string& key, Texture2D* texture) {
    const std::lock_guard<std::mutex> lock(_texturesMutex);
    // emplace never replaces an existing key; every caller checks find first. The table keeps the
    // reference the texture was created with, and removeIf releases it.
    _textures.emplace(key, texture);
}

// Textures are released after the lock is let go: their destructors call GL.
template <class Predicate> void TextureCache::removeIf(Predicate predicate) {
    // Textures are collected under the lock and released afterwards, as the comment above
    // explains.
    std::vector<Texture2D*> removed;
    {
        const std::lock_guard<std::mutex> lock(_texturesMutex);
        for (auto entry = _textures.begin(); entry != _textures.end();) {
            if (predicate(*entry)) {
                removed.push_back(entry->second);
                entry = _textures.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    for (Texture2D* texture : removed) {
        texture->release();
    }
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    // The key is tried as given, then resolved, so both a short name and its full path find an
    // entry stored under the full path.
    if (Texture2D* texture = find(key)) {
        return texture;
    }
    return find(fullPathOf(key));
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (texture == nullptr) {
        return;
    }
    // Every key that maps to this texture is removed, and the texture is released once per removed
    // entry.
    removeIf([texture](const auto& entry) { return entry.second == texture; });
}

void TextureCache::removeTextureForKey(const std::string& key) {
    removeTexture(getTextureForKey(key));
}

void TextureCache::removeUnusedTextures() {
    // A count of 1 means only the table holds the texture. A texture also retained by a sprite has
    // 2 and stays.
    removeIf([](const auto& entry) { return entry.second->getReferenceCount() == 1; });
}

void TextureCache::removeAllTextures() {
    removeIf([](const auto&) { return true; });
}

// The table is read without the lock, which is only valid on the main thread.
std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    uint64_t totalBytes = 0;
    for (const auto& [key, texture] : _textures) {
        const unsigned int bpp = texture->getBitsPerPixelForFormat();
        // Bits become bytes. For example, 1024 × 1024 at 32 bpp is 4,194,304 bytes, reported as
        // 4096 KB. 64-bit arithmetic keeps large products from overflowing.
        const uint64_t bytes = static_cast<uint64_t>(texture->getPixelsWide()) *
                               static_cast<uint64_t>(texture->getPixelsHigh()) * bpp / 8;
        totalBytes += bytes;
        info += infoLine("\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", key.c_str(),
                         static_cast<unsigned long>(texture->getReferenceCount()),
                         static_cast<unsigned long>(texture->getName()),
                         static_cast<unsigned long>(texture->getPixelsWide()),
                         static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                         static_cast<unsigned long>(bytes / 1024));
    }
    // The summary follows the per-texture lines. The example above alone would read 4096 KB (4.00
    // MB).
    info += infoLine("TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                     static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes / 1024),
                     static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    return info;
}

// ---- Synchronous loading ----

Texture2D* TextureCache::makeTexture(Image* image, const std::string& name) {
    auto* texture = new Texture2D();
    // Uses the default alpha pixel format. On failure the new texture is released and null is
    // returned.
    if (texture->initWithImage(image)) {
        return texture;
    }
    texture->release();
    log("TextureCache: cannot make a texture of %s", name.c_str());
    return nullptr;
}

Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) {
        log("TextureCache: addImage without a file name");
        return nullptr;
    }
    const std::string fullPath = fullPathOf(path);
    // Hits and new textures alike come back holding only the table's reference, unlike
    // addImage(Image*, key), which also autoreleases one.
    if (Texture2D* stored = find(fullPath)) {
        return stored;
    }
    // A decode started earlier by decodeAhead is used when one exists for this path.
    const ImageHandle image = decodedImage(fullPath);
    if (!image) {
        return nullptr;
    }
    Texture2D* texture = makeTexture(image.get(), fullPath);
    if (texture != nullptr) {
        // A failed texture leaves nothing stored, so the next call decodes again.
        store(fullPath, texture);
    }
    return texture;
}

TextureCache::ImageHandle TextureCache::decodedImage(const std::string& fullPath) {
    // With no decode ahead, the file is decoded synchronously on the calling thread.
    const auto ahead = _decodesAhead.find(fullPath);
    if (ahead == _decodesAhead.end()) {
        ImageHandle image(new Image());
        return image->initWithImageFile(fullPath) ? std::move(image) : nullptr;
    }
    // The job is taken out of the table before the join. The join blocks until the worker finishes
    // and makes its writes to decoded and image visible here.
    const std::unique_ptr<DecodeAhead> decode = std::move(ahead->second);
    _decodesAhead.erase(ahead);
    decode->worker.join();
    return decode->decoded ? std::move(decode->image) : nullptr;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    // The key is looked up before the null check, so a stored key is returned even when the image
    // is null.
    if (Texture2D* stored = find(key)) {
        return stored;
    }
    if (image == nullptr) {
        log("TextureCache: no image to store under %s", key.c_str());
        return nullptr;
    }
    Texture2D* texture = makeTexture(image, key);
    if (texture == nullptr) {
        return nullptr;
    }
    store(key, texture);
    // One reference stays with the table and one goes to the autorelease pool, so the caller's
    // texture outlives a removal until the pool drains.
    texture->retain();
    texture->autorelease();
    return texture;
}

// ---- Decoding ahead ----

void TextureCache::decodeAhead(const std::vector<std::string>& fullPaths) {
    const FileUtils* files = FileUtils::getInstance();
    for (const std::string& fullPath : fullPaths) {
        // A worker given a relative name would resolve it through the file layer's cache.
        if (files == nullptr || !files->isAbsolutePath(fullPath)) {
            log("TextureCache: %s is decoded ahead only by its full path", fullPath.c_str());
            continue;
        }
        // Paths already stored or already being decoded are skipped, so one path never gets two
        // workers.
        if (find(fullPath) != nullptr || _decodesAhead.count(fullPath) != 0) {
            continue;
        }
        auto decode = std::make_unique<DecodeAhead>();
        decode->image.reset(new Image());
        // The raw pointer stays valid after the unique_ptr moves into the map, because the
        // DecodeAhead object itself does not move. The path is captured by value.
        DecodeAhead* job = decode.get();
        job->worker = std::thread(
            [job, fullPath] { job->decoded = job->image->initWithImageFileThreadSafe(fullPath); });
        _decodesAhead.emplace(fullPath, std::move(decode));
    }
}

void TextureCache::forgetDecodesAhead() {
    for (auto& [fullPath, decode] : _decodesAhead) {
        // Every worker is joined before clearing. Destroying a std::thread that is still joinable
        // calls std::terminate.
        decode->worker.join();
    }
    _decodesAhead.clear();
}

// ---- Asynchronous loading: main thread ----

void TextureCache::addImageAsync(const std::string& path, const Callback& callback) {
    const std::string fullPath = fullPathOf(path);
    // An already stored texture reaches the callback at once, synchronously, without counting a
    // request.
    if (Texture2D* stored = find(fullPath)) {
        if (callback) {
            callback(stored);
        }
        return;
    }
    // The callback is scheduled when the first request becomes outstanding. The count rises for
    // every request, including ones that fail below, because each is delivered once and
    // decremented once.
    if (_asyncRefCount == 0) {
        _scheduler->schedule(schedule_selector(TextureCache::addImageAsyncCallBack), this, 0.0f, false);
    }
    ++_asyncRefCount;
    auto request = std::make_unique<AsyncStruct>(AsyncStruct{fullPath, callback, ImageHandle(new Image())});
    // The loader gets absolute paths only: resolving a name would touch the file layer's cache.
    const FileUtils* files = FileUtils::getInstance();
    // A path that is not absolute goes straight to the result queue with decoded false. Its
    // callback still receives null on a later tick and the count stays balanced.
    if (files == nullptr || !files->isAbsolutePath(fullPath)) {
        log("TextureCache: cannot find %s", path.c_str());
        const std::lock_guard<std::mutex> lock(_resultMutex);
        _resultQueue.push_back(std::make_unique<ImageInfo>(ImageInfo{std::move(request), false}));
        return;
    }
    // The loader thread starts on the first request, or again after waitForQuit.
    startLoader();
    {
        const std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(std::move(request));
    }
    _sleepCondition.notify_one();
}

void TextureCache::startLoader() {
    if (_loadingThread.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(_requestMutex);
        // _needQuit is reset under the lock so a restart after waitForQuit does not exit at once.
        _needQuit = false;
    }
    _loadingThread = std::thread(&TextureCache::loadImages, this);
}

void TextureCache::waitForQuit() {
    {
        const std::lock_guard<std::mutex> lock(_requestMutex);
        // nextRequest returns null only when the queue is also empty, so the loader finishes the
        // requests already queued before the join returns.
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    if (_loadingThread.joinable()) {
        _loadingThread.join();
    }
}

// Only the first matching result already in the result queue loses its callback. A request still
// queued or being decoded keeps it, and the count is still decremented when the result is
// delivered.
void TextureCache::unbindImageAsync(const std::string& filename) {
    const std::string fullPath = fullPathOf(filename);
    const std::lock_guard<std::mutex> lock(_resultMutex);
    const auto found = std::find_if(_resultQueue.begin(), _resultQueue.end(), [&](const auto& result) {
        return result->asyncStruct->filename == fullPath;
    });
    if (found != _resultQueue.end()) {
        (*found)->asyncStruct->callback = nullptr;
    }
}

void TextureCache::unbindAllImageAsync() {
    const std::lock_guard<std::mutex> lock(_resultMutex);
    for (const auto& result : _resultQueue) {
        result->asyncStruct->callback = nullptr;
    }
}

// At most one result is delivered per call, so three ready results take three calls. The time
// argument is unused.
void TextureCache::addImageAsyncCallBack(float) {
    std::unique_ptr<ImageInfo> result;
    {
        const std::lock_guard<std::mutex> lock(_resultMutex);
        if (_resultQueue.empty()) {
            return;
        }
        result = std::move(_resultQueue.front());
        _resultQueue.pop_front();
    }
    // The texture is made after the lock is let go, on the main thread where GL runs.
    Texture2D* texture = textureForResult(*result);
    if (result->asyncStruct->callback) {
        result->asyncStruct->callback(texture);
    }
    // After the last outstanding result the callback is unscheduled. The next addImageAsync
    // schedules it again.
    if (--_asyncRefCount == 0) {
        _scheduler->unschedule(schedule_selector(TextureCache::addImageAsyncCallBack), this);
    }
}

// A texture stored meanwhile (by another request or by addImage) wins over the decoded image.
Texture2D* TextureCache::textureForResult(ImageInfo& result) {
    const std::string& filename = result.asyncStruct->filename;
    if (Texture2D* stored = find(filename)) {
        return stored;
    }
    if (!result.decoded) {
        return nullptr;
    }
    Texture2D* texture = makeTexture(result.asyncStruct->image.get(), filename);
    if (texture == nullptr) {
        return nullptr;
    }
    store(filename, texture);
    // Same reference handling as addImage(Image*, key): one reference for the table, one
    // autoreleased for the callback.
    texture->retain();
    texture->autorelease();
    return texture;
}

// ---- Asynchronous loading: the loader thread ----

void TextureCache::loadImages() {
    // The loop ends when nextRequest returns null, that is, on quit with an empty queue.
    while (std::unique_ptr<AsyncStruct> request = nextRequest()) {
        auto result = std::make_unique<ImageInfo>();
        const std::string& filename = request->filename;
        // Decoding is skipped when the path is already stored or has a result waiting. Results are
        // delivered in order, so for two requests of one path, the first stores the texture and
        // the second finds it. If the first decode fails, the second gets null.
        if (!isStoredForLoader(filename) && !isResultWaiting(filename)) {
            result->decoded = request->image->initWithImageFileThreadSafe(filename);
        }
        result->asyncStruct = std::move(request);
        // The result lock is held only for the push.
        const std::lock_guard<std::mutex> lock(_resultMutex);
        _resultQueue.push_back(std::move(result));
    }
}

std::unique_ptr<TextureCache::AsyncStruct> TextureCache::nextRequest() {
    std::unique_lock<std::mutex> lock(_requestMutex);
    // The predicate absorbs spurious wakeups and covers a notify sent before the wait began.
    _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
    // An empty queue after waking means quit was asked.
    if (_requestQueue.empty()) {
        return nullptr;
    }
    std::unique_ptr<AsyncStruct> request = std::move(_requestQueue.front());
    _requestQueue.pop_front();
    return request;
}

bool TextureCache::isStoredForLoader(const std::string& filename) const {
    // Locked because the main thread may be storing or removing entries at the same time.
    const std::lock_guard<std::mutex> lock(_texturesMutex);
    return _textures.find(filename) != _textures.end();
}

bool TextureCache::isResultWaiting(const std::string& filename) {
    const std::lock_guard<std::mutex> lock(_resultMutex);
    return std::any_of(_resultQueue.begin(), _resultQueue.end(),
                       [&](const auto& result) { return result->asyncStruct->filename == filename; });
}

} // namespace kovra
