// The colour, depth and stencil sizes asked of the GL context.
#pragma once

namespace kovra {

struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

} // namespace kovra
