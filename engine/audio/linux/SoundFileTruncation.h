// Telling a sound file that lost its end from its container's header, for the effect loader and the
// music player alike.
#pragma once

#include <cstddef>
#include <string>

namespace kovra {

// Whether the file's container declares more sample data than follows its header: libsndfile
// would read such a file as a shorter sound. Reads the containers that declare the size of their
// sample data: WAV (RIFF, RIFX, RF64 and W64), AIFF, AIFC, 8SVX, 16SV, AU and VOC. Any other file,
// and a size declared unknown (0xFFFFFFFF in a WAV or AU written to a pipe), gives false.
bool declaresMoreSampleDataThanItHolds(const unsigned char* bytes, std::size_t size);
// The same of a file on disk, read through a mapping so that only the header's pages are read;
// false for a file that cannot be read.
bool fileDeclaresMoreSampleDataThanItHolds(const std::string& path);

} // namespace kovra
