// The skeleton runtime's file and texture hooks, implemented with the engine's file layer and
// texture cache.
#include "engine/skeleton/SkeletonEngineHooks.h"

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Json.h"

#include <climits>
#include <cstring>

namespace kovra {

static_assert(SK_JSON_MAX_DEPTH == limits::kMaxNestingDepth,
              "the runtime's JSON depth is the engine's limit");

namespace {

// A file that cannot become a texture is logged by the image layer.
void createCachedTexture(skAtlasPage* page, const char* path) {
    // Without a director there is no cache. The page is then left without a texture, and the
    // failure is logged here rather than by the image layer.
    TextureCache* cache = Director::hasInstance() ? Director::getInstance()->getTextureCache() : nullptr;
    if (!cache) {
        log("Skeleton: no texture cache for atlas page %s", path);
        return;
    }
    Texture2D* texture = cache->addImage(path);
    if (!texture) {
        return;
    }
    // The page holds its own reference, and releaseCachedTexture drops exactly this one. Width and
    // height come from the texture's pixels, not from the atlas text.
    texture->retain();
    page->rendererObject = texture;
    page->width = texture->getPixelsWide();
    page->height = texture->getPixelsHigh();
}

void releaseCachedTexture(skAtlasPage* page) {
    // The hook contract calls this only for a page with a texture, so rendererObject is the
    // Texture2D retained by createCachedTexture. Clearing it leaves the page with no texture.
    static_cast<Texture2D*>(page->rendererObject)->release();
    page->rendererObject = nullptr;
}

// Kept as a constant so setSkeletonTextureHooks can put the engine pair back.
constexpr SkeletonTextureHooks kEngineTextureHooks = {createCachedTexture, releaseCachedTexture};

// Process-wide state: every page created or disposed after a setSkeletonTextureHooks call uses the
// pair installed at that moment.
SkeletonTextureHooks s_textureHooks = kEngineTextureHooks;

} // namespace

SkeletonTextureHooks setSkeletonTextureHooks(SkeletonTextureHooks hooks) {
    const SkeletonTextureHooks previous = s_textureHooks;
    // A pair is only kept when both members are set; a half-filled pair is replaced by the
    // engine's pair. The returned previous pair can be passed back in later to restore it.
    s_textureHooks = hooks.createTexture && hooks.disposeTexture ? hooks : kEngineTextureHooks;
    return previous;
}

// ---- The runtime's hooks --------------------------------------------------------------------

void skAtlasPage_createTexture(skAtlasPage* self, const char* path) {
    s_textureHooks.createTexture(self, path);
}

void skAtlasPage_disposeTexture(skAtlasPage* self) {
    s_textureHooks.disposeTexture(self);
}

char* skUtil_readFile(const char* path, int* length) {
    *length = 0;
    FileUtils* files = FileUtils::getInstance();
    // With no file layer, a default Data goes through the same isNull test as a failed read.
    const Data data = files ? files->getDataFromFile(files->fullPathForFilename(path)) : Data();
    if (data.isNull()) {
        log("Skeleton: unable to read %s", path);
        return nullptr;
    }
    // The runtime counts bytes in int; the file layer already refuses anything near that size.
    static_assert(limits::kMaxFileReadSize < static_cast<std::size_t>(INT_MAX));
    const auto size = static_cast<std::size_t>(data.getSize());
    // One extra byte holds a terminator, so the text can be used as a C string by strlen and the
    // JSON parser. The returned length counts only the file's bytes. The caller frees the text
    // with skFree.
    auto* text = static_cast<char*>(skMalloc(size + 1));
    std::memcpy(text, data.getBytes(), size);
    text[size] = '\0';
    *length = static_cast<int>(size);
    return text;
}

} // namespace kovra
