// The pictures the particle lists draw with: white or grey shapes in alpha, so that the lists'
// colours and the game's tints give them their colour.
#pragma once

#include "tools/assetgen/Bitmap.h"

#include <array>
#include <string_view>

namespace kovra::assetgen {

enum class ParticleTexture {
    Soft,  // round glow
    Spark, // streak with its bright head toward +x, for lists that turn particles along their flight
    Paint, // droplet with its round head toward +x
    Laser, // hot core with four rays
    Puff,  // lumpy smoke cloud
};

// Every texture, in the order they are written.
inline constexpr std::array<ParticleTexture, 5> kParticleTextures{
    ParticleTexture::Soft, ParticleTexture::Spark, ParticleTexture::Paint, ParticleTexture::Laser,
    ParticleTexture::Puff};

// The file name, a bare name that sits beside the lists in "particles/".
std::string_view particleTextureFile(ParticleTexture texture);

inline constexpr int kParticleTextureSide = 64;

// Square, kParticleTextureSide pixels a side, with a transparent border.
Bitmap drawParticleTexture(ParticleTexture texture);

} // namespace kovra::assetgen
