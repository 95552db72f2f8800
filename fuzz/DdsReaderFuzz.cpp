// Fuzzes the reader of S3TC blocks in DDS files, with the GPU taking every compressed format and with
// none: any input is refused cleanly or gives an image whose levels lie inside its data.
#include "fuzz/ImageChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kovra::fuzz::fuzzContainerReader(data, size, &kovra::Image::initWithS3TCData);
    return 0;
}
