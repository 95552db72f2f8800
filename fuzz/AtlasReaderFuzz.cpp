// Fuzzes the atlas text reader with a texture hook that needs no GL: any bytes give an atlas or
// null without reading past the text, every texture taken is given back, and regions lie on pages
// of their atlas.
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonEngineHooks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

int s_held = 0;

void createTexture(kovra::skAtlasPage* page, const char*) {
    page->rendererObject = &s_held;
    page->width = 64;
    page->height = 32;
    ++s_held;
}

void disposeTexture(kovra::skAtlasPage*) {
    --s_held;
}

bool isPageOf(const kovra::skAtlas* atlas, const kovra::skAtlasPage* page) {
    for (const kovra::skAtlasPage* p = atlas->pages; p; p = p->next) {
        if (p == page) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (kovra::setSkeletonTextureHooks({createTexture, disposeTexture}), true);
    (void)installed;
    // Exactly the input, unterminated, so that any read past its length is reported.
    auto text = std::make_unique<char[]>(size);
    std::memcpy(text.get(), data, size);
    kovra::skAtlas* atlas = kovra::skAtlas_create(text.get(), static_cast<int>(size), "pages", nullptr);
    if (atlas) {
        for (const kovra::skAtlasRegion* region = atlas->regions; region; region = region->next) {
            if (!isPageOf(atlas, region->page) || kovra::skAtlas_findRegion(atlas, region->name) == nullptr) {
                std::abort();
            }
        }
        kovra::skAtlas_dispose(atlas);
    }
    if (s_held != 0) {
        std::abort();
    }
    return 0;
}
