// Making OpenAL contexts the way the engine needs them.
#include "engine/audio/linux/OpenALContext.h"

#include <AL/efx.h>

namespace kovra {

ALCcontext* createContextWithoutSends(ALCdevice* device, std::vector<ALCint> attributes) {
    attributes.insert(attributes.end(), {ALC_MAX_AUXILIARY_SENDS, 0, 0});
    return alcCreateContext(device, attributes.data());
}

} // namespace kovra
