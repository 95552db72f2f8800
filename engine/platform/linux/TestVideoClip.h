// Short movies made with GStreamer's test source, for the demo page and the tests.
#pragma once

#include <string>

namespace kovra {

// Writes `frames` pictures of a test pattern of GStreamer's test source ("red", "blue", "ball",
// "smpte", ...) of the size in pixels, at 30 pictures a second, as Motion-JPEG in AVI at the path.
// False (logged) when GStreamer could not make it within 20 seconds.
bool writeTestVideoClip(const std::string& path, const std::string& pattern, int width, int height,
                        int frames);

} // namespace kovra
