// The engine side of the skeleton runtime's hooks: whole files come from the file layer and page
// textures from the director's texture cache.
#pragma once

namespace kovra {

struct skAtlasPage;

// How atlas pages get and give back their textures. The engine's pair goes through the texture
// cache; tests install a pair that needs no GL.
struct SkeletonTextureHooks {
    // Sets the page's rendererObject, width and height, or leaves rendererObject null on failure.
    void (*createTexture)(skAtlasPage* page, const char* path);
    // Releases what createTexture stored; called only for a page that has a texture.
    void (*disposeTexture)(skAtlasPage* page);
};

// Installs hooks (a pair with a null member puts the engine's pair back) and returns the previous
// pair. Pages release their texture through the pair installed when they are disposed.
SkeletonTextureHooks setSkeletonTextureHooks(SkeletonTextureHooks hooks);

} // namespace kovra
