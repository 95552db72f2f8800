// PVR texture containers, versions 2 and 3.
#pragma once

#include "engine/platform/Image.h"

#include <cstddef>

namespace kovra {

// Version 2 when the tag "PVR!" is at byte 44, else version 3.
bool readPvr(const unsigned char* bytes, std::size_t size, DecodedImage& out);
// The levels as stored, or decoded to RGBA8888 (PVRTC) or RGB888 (ETC1) where the GPU lacks the
// format; every level must lie wholly inside the bytes.
bool readPvrV2(const unsigned char* bytes, std::size_t size, DecodedImage& out);
bool readPvrV3(const unsigned char* bytes, std::size_t size, DecodedImage& out);

// Whether version 2 files count as premultiplied (their header does not say); false at first.
void setPvrV2Premultiplied(bool premultiplied);

} // namespace kovra
