// TextureCache: the director's table of textures by full file path, so that each image file is
// decoded and uploaded once, with a loader thread that decodes images for asynchronous requests.
#pragma once

#include "engine/core/Ref.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kovra {

class Image;
class Scheduler;
class Texture2D;

// Holds one reference on every texture it stores. A file that can't be decoded or uploaded gives
// null and leaves no entry (the failure is logged once, naming the file).
//
// Asynchronous requests go to a loader thread, started on the first one, that decodes images (it
// never touches GL); the textures are made on the main thread by a delivery scheduled on the
// scheduler, one per frame while requests are pending. Every request gets its callback, with null
// when its file could not be decoded. The loader sleeps on a condition with a predicate, so no
// request or quit is missed; waitForQuit lets it finish the requests queued and joins it.
// Everything but the loader is main-thread only.
class TextureCache : public Ref {
public:
    using Callback = std::function<void(Texture2D*)>;

    // The scheduler (retained) runs the asynchronous delivery.
    explicit TextureCache(Scheduler* scheduler);
    // Joins the loader if waitForQuit has not; results still waiting are dropped uncalled.
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // The texture of the file, decoded and uploaded on first use. Not autoreleased: the caller gets
    // no reference of its own.
    Texture2D* addImage(const std::string& path);
    // The texture stored under the key (used as given), or a new one made from the image and stored;
    // it is also autoreleased, so that after the frame only the cache's reference remains.
    Texture2D* addImage(Image* image, const std::string& key);

    // Starts decoding each file (absolute paths; others are refused with a log line) on a thread of
    // its own, so that decoding overlaps the caller's work; no GL context is needed yet. The first
    // addImage of such a file waits for that decode alone and makes the texture from its image.
    // Files stored or being decoded already are left out.
    void decodeAhead(const std::vector<std::string>& fullPaths);
    // Waits for the decodes ahead that no addImage took, and drops their images.
    void forgetDecodesAhead();

    // Calls back at once when the texture is stored, else a frame or more later on the main thread.
    virtual void addImageAsync(const std::string& path, const Callback& callback);
    // Drops the callback of the first result of the file waiting for delivery; requests the loader
    // has not reached keep theirs.
    virtual void unbindImageAsync(const std::string& filename);
    virtual void unbindAllImageAsync();

    // Under the key as given, else under its full path; null when neither is stored.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Drops the textures that nobody but the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();

    // One line per texture with its key, reference count, GL name, size and memory, then the totals.
    std::string getCachedTextureInfo() const;

    // Lets the loader finish the requests queued, then joins it. The director calls it before
    // releasing the cache.
    void waitForQuit();

private:
    struct RefReleaser {
        void operator()(Ref* object) const;
    };
    using ImageHandle = std::unique_ptr<Image, RefReleaser>;

    // One addImageAsync request. Its image is made on the main thread (object creation is not
    // thread-safe) and filled by the loader.
    struct AsyncStruct {
        std::string filename; // full path
        Callback callback;
        ImageHandle image;
    };
    // A request handed back by the loader.
    struct ImageInfo {
        std::unique_ptr<AsyncStruct> asyncStruct;
        bool decoded = false; // false also when the file was already stored or waiting
    };

    // A file decoded ahead: the image and the result are its worker's until the worker is joined.
    struct DecodeAhead {
        ImageHandle image;
        bool decoded = false;
        std::thread worker;
    };

    // The stored texture under exactly this key, or null.
    Texture2D* find(const std::string& key) const;
    // The full path of a name; the name itself when nothing resolves it.
    static std::string fullPathOf(const std::string& name);
    // The file's pixels: the decode ahead, waited for, or a decode now. Null when the file cannot be
    // read or decoded (the image logs it).
    ImageHandle decodedImage(const std::string& fullPath);
    // A texture of the image, or null (logged) when it can't be made.
    static Texture2D* makeTexture(Image* image, const std::string& name);
    // The table changes under its lock, which the loader takes to read it.
    void store(const std::string& key, Texture2D* texture);
    template <class Predicate> void removeIf(Predicate predicate);

    void startLoader();
    // The loader thread's loop.
    void loadImages();
    // Blocks until a request or the quit arrives; null once quitting with nothing queued.
    std::unique_ptr<AsyncStruct> nextRequest();
    bool isStoredForLoader(const std::string& filename) const;
    bool isResultWaiting(const std::string& filename);
    // The scheduled delivery: one result per call.
    void addImageAsyncCallBack(float dt);
    Texture2D* textureForResult(ImageInfo& result);

    Scheduler* _scheduler; // retained
    std::thread _loadingThread;
    std::deque<std::unique_ptr<AsyncStruct>> _requestQueue; // under _requestMutex
    std::deque<std::unique_ptr<ImageInfo>> _resultQueue;    // under _resultMutex
    std::mutex _requestMutex;
    std::mutex _resultMutex;
    std::condition_variable _sleepCondition; // waited on with _requestMutex
    bool _needQuit = false;                  // under _requestMutex
    int _asyncRefCount = 0;                  // requests not yet delivered; main thread only

    std::unordered_map<std::string, std::unique_ptr<DecodeAhead>>
        _decodesAhead; // by full path; main thread only

    std::unordered_map<std::string, Texture2D*> _textures; // written on the main thread under the lock
    mutable std::mutex _texturesMutex;
};

} // namespace kovra
