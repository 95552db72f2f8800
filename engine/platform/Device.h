// Device services: the motion sensor seam and system-font text.
#pragma once

#include "engine/core/Data.h"
#include "engine/platform/DeviceText.h"
#include "engine/platform/FontDefinition.h"

namespace kovra {

// What the engine asks of the device it runs on. A Linux desktop usually has no motion sensor: the
// accelerometer is then reported as absent, and only injected readings arrive
// (KVAccelerometerDispatcher).
class Device {
public:
    static bool isAccelerometerAvailable();
    static void setAccelerometerEnabled(bool enabled);
    // Seconds between readings.
    static void setAccelerometerInterval(float interval);

    // ---- system-font text (DeviceText.cpp) ----
    using TextAlign = DeviceTextAlign;
    // The text drawn with the definition's font, size, dimensions, fill colour and stroke into RGBA
    // bytes, rows from the top, alpha premultiplied; a stroke grows each side by its size rounded up.
    // Empty data, with the out values untouched, for a null text or one that is not valid UTF-8, a
    // text that covers no pixel, a face that does not open, or a bitmap wider or taller than the
    // largest texture.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);
};

} // namespace kovra
