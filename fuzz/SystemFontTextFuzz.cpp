// Fuzzes system-font text: any text, box, alignment byte and stroke either draws a bitmap of the size
// it reports, every pixel premultiplied, that matches the measured size when there is no box and no
// stroke, or draws nothing; never anything past the bitmap.
#include "engine/platform/Device.h"
#include "engine/platform/DeviceText.h"
#include "engine/platform/SystemFont.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A known face, a style, an unknown name (the fallback) and the default face.
constexpr std::array<const char*, 4> kFaces = {"DejaVu Sans", "DejaVu Serif:bold", "Face Nobody Has", ""};
constexpr std::size_t kParameterBytes = 6;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

// Fontconfig reads its configuration once, outside any input, and keeps what it allocates then:
// that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* face : kFaces) {
        kovra::SystemFont::findFontFile(face);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kParameterBytes) {
        return 0;
    }
    kovra::FontDefinition font;
    font._fontName = kFaces[data[0] % kFaces.size()];
    font._fontSize = static_cast<int>(data[0] / kFaces.size() % 48 + 1);
    font._dimensions =
        kovra::Size(static_cast<float>(data[1] | (data[2] & 1) << 8), static_cast<float>(data[3]));
    font._strokeEnabled = data[5] != 0;
    font._strokeSize = static_cast<float>(data[5]) / 32.0f;
    font._fontFillColor = kovra::Color3B(data[2], data[3], data[5]);
    font._strokeColor = kovra::Color3B(data[5], data[1], data[0]);
    const auto align = static_cast<kovra::Device::TextAlign>(data[4]);
    const std::string text(reinterpret_cast<const char*>(data + kParameterBytes), size - kParameterBytes);

    int width = -1;
    int height = -1;
    bool premultiplied = false;
    const kovra::Data bitmap =
        kovra::Device::getTextureDataForText(text.c_str(), font, align, width, height, premultiplied);
    if (bitmap.isNull()) {
        require(width == -1 && height == -1);
        return 0;
    }
    require(premultiplied && width > 0 && height > 0 && width <= 32767 && height <= 32767);
    require(bitmap.getSize() == static_cast<ssize_t>(width) * height * 4);
    const unsigned char* pixel = bitmap.getBytes();
    for (ssize_t i = 0; i < bitmap.getSize(); i += 4) {
        require(pixel[i] <= pixel[i + 3] && pixel[i + 1] <= pixel[i + 3] && pixel[i + 2] <= pixel[i + 3]);
    }
    if (font._dimensions.width == 0 && font._dimensions.height == 0 && !font._strokeEnabled) {
        const std::unique_ptr<kovra::SystemFont> face =
            kovra::SystemFont::create(font._fontName, font._fontSize);
        const kovra::Size measured = kovra::_calculateStringSize(text.c_str(), *face, kovra::Size::ZERO);
        require(measured.width == static_cast<float>(width) && measured.height == static_cast<float>(height));
    }
    return 0;
}
