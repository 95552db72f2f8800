// Fuzzes the TGA reader: any input is refused cleanly or gives pixels exactly filling the picture,
// run-length packets never writing past it.
#include "engine/platform/ImageReaderTga.h"
#include "fuzz/ImageChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<kovra::sImageTGA> tga = kovra::tgaLoadBuffer(data, size);
    kovra::Image image;
    if (tga != nullptr && tga->status == kovra::TgaStatus::Decoded && image.initWithTGAData(tga.get())) {
        kovra::fuzz::checkDecodedImage(image);
    }
    return 0;
}
