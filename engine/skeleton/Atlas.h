// skAtlas: the pages and named regions of a texture-atlas text file, and the engine hooks that
// load page textures and read whole files.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

struct skAtlas;

// Indices into the format table; stored, never used by the engine.
enum skAtlasFormat : int {
    SK_ATLAS_FORMAT_UNKNOWN = -1,
    SK_ATLAS_ALPHA = 0,
    SK_ATLAS_INTENSITY = 1,
    SK_ATLAS_LUMINANCE_ALPHA = 2,
    SK_ATLAS_RGB565 = 3,
    SK_ATLAS_RGBA4444 = 4,
    SK_ATLAS_RGB888 = 5,
    SK_ATLAS_RGBA8888 = 6,
};

// Indices into the filter table; stored, never used by the engine.
enum skAtlasFilter : int {
    SK_ATLAS_FILTER_UNKNOWN = -1,
    SK_ATLAS_NEAREST = 0,
    SK_ATLAS_LINEAR = 1,
    SK_ATLAS_MIPMAP = 2,
    SK_ATLAS_MIPMAP_NEAREST_NEAREST = 3,
    SK_ATLAS_MIPMAP_LINEAR_NEAREST = 4,
    SK_ATLAS_MIPMAP_NEAREST_LINEAR = 5,
    SK_ATLAS_MIPMAP_LINEAR_LINEAR = 6,
};

// One page image. The page texture is loaded with the texture cache's own settings, so format,
// filters and wraps are only kept.
struct skAtlasPage {
    skAtlas* atlas; // owner; not owned
    char* name;     // image file name as written in the atlas
    skAtlasFormat format;
    skAtlasFilter minFilter, magFilter;
    int uWrap, vWrap;     // 0 without repeat, else 1 or 2 from the repeat line
    void* rendererObject; // the page's texture, held by the texture hook
    int width, height;    // pixels; the texture's size once it is loaded
    skAtlasPage* next;
};

skAtlasPage* skAtlasPage_create(skAtlas* atlas, const char* name);
// Releases the texture through the hook, then frees the page.
void skAtlasPage_dispose(skAtlasPage* self);

// One packed image of a page.
struct skAtlasRegion {
    char* name;           // what attachments give as their path
    int x, y;             // position in the page, pixels
    int width, height;    // packed size as it lies unrotated in the source
    float u, v, u2, v2;   // texture rectangle in page coordinates 0 to 1
    int offsetX, offsetY; // pixels stripped from the left and bottom of the source image
    int originalWidth, originalHeight;
    int index;         // frame index as written in the file
    int rotate;        // stored turned by 90 degrees in the page
    int* splits;       // 4 nine-slice splits, or null
    int* pads;         // 4 nine-slice paddings, or null
    skAtlasPage* page; // not owned
    skAtlasRegion* next;
};

skAtlasRegion* skAtlasRegion_create();
void skAtlasRegion_dispose(skAtlasRegion* self);

// Owns its pages (and through them the page textures) and regions; attachments made from it point
// at its regions, so it must outlive every skeleton data built from it.
struct skAtlas {
    skAtlasPage* pages;     // in file order
    skAtlasRegion* regions; // in file order
    void* rendererObject;   // the caller's; never used by the engine
};

// Parses length bytes of atlas text (no terminator needed, never read past length). Page images
// are found in directory. Null when a line is malformed, a page names an image outside the
// directory (an absolute name or a ".." part), or a page texture cannot be loaded.
skAtlas* skAtlas_create(const char* text, int length, const char* directory, void* rendererObject);
// Reads the file through skUtil_readFile; its page images are looked for beside it. Null when the
// file cannot be read or does not parse.
skAtlas* skAtlas_createFromFile(const char* path, void* rendererObject);
void skAtlas_dispose(skAtlas* self);

// The first region whose name equals name exactly, or null.
skAtlasRegion* skAtlas_findRegion(const skAtlas* self, const char* name);

// ---- Engine hooks ---------------------------------------------------------------------------
// Defined by the engine's adapter (SkeletonEngineHooks.cpp), so that the runtime itself depends on
// nothing above it.

// Loads the image at path, stores the held texture as the page's rendererObject and sets the page's
// width and height to the texture's pixel size. Leaves rendererObject null when it fails.
void skAtlasPage_createTexture(skAtlasPage* self, const char* path);
// Releases the page's texture.
void skAtlasPage_disposeTexture(skAtlasPage* self);
// The whole file followed by one zero byte, in a buffer for skFree, and its byte count in *length.
// Null when the file is missing, empty or too large.
char* skUtil_readFile(const char* path, int* length);

} // namespace kovra
