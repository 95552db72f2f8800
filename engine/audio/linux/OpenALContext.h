// Making OpenAL contexts the way the engine needs them.
#pragma once

#include <AL/alc.h>

#include <vector>

namespace kovra {

// A context on the device with the given attribute pairs and no auxiliary effect sends: the engine
// uses no effects, and OpenAL Soft allocates and clears every voice's send state up front, which makes
// each context markedly larger. Null when OpenAL refuses.
ALCcontext* createContextWithoutSends(ALCdevice* device, std::vector<ALCint> attributes = {});

} // namespace kovra
