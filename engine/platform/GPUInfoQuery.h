// The GL side of the configuration: asks the current context what the GPU offers.
#pragma once

#include "engine/core/Configuration.h"
#include "engine/platform/GLFunctions.h"

#include <string_view>

namespace kovra {

// Reads the driver's strings and limits from the current GL context for
// Configuration::gatherGPUInfo. The multisample limit is asked only where the context defines it,
// so no GL error is left pending; elsewhere it stays 0.
GPUInfo queryGPUInfo();

// The enum under which a context of this GL_VERSION text and extension list answers the
// multisample limit: GL_MAX_SAMPLES on ES 3 (and desktop GL 3) or with an extension that defines
// it, the IMG extension's own enum, or 0 when the context has none.
GLenum maxSamplesQuery(std::string_view version, std::string_view extensions);

} // namespace kovra
