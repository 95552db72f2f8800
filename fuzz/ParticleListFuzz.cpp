// Fuzzes the particle property-list loader: a list read out of the bytes configures a particle system,
// which then runs a few steps, and the list's embedded picture is decoded. Texture uploads need a GL
// context, which a fuzzer has not, so the texture keys are decoded apart from the loader.
#include "engine/core/AutoreleasePool.h"
#include "engine/platform/PropertyList.h"
#include "engine/scene/ParticleSystem.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kSteps = 4;
constexpr float kStep = 0.25f;

void checkSystem(const kovra::ParticleSystem& system) {
    const int count = system.getParticleCount();
    if (count < 0 || count > system.getTotalParticles() ||
        system.getTotalParticles() > system.getAllocatedParticles()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kovra::ValueMap list;
    if (!kovra::readPropertyList(std::string_view(reinterpret_cast<const char*>(data), size), list)) {
        return 0;
    }
    const auto picture = list.find("textureImageData");
    if (picture != list.end()) {
        kovra::ParticleSystem::decodeEmbeddedImage(picture->second.asString(), "fuzz input");
        list.erase(picture);
    }
    list.erase("textureFileName");
    kovra::ParticleSystem* system = kovra::ParticleSystem::createWithTotalParticles(1);
    if (system != nullptr && system->initWithDictionary(list, "")) {
        for (int i = 0; i < kSteps; ++i) {
            system->update(kStep);
            checkSystem(*system);
        }
    }
    kovra::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
