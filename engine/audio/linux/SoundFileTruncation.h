// Judging a sound file's length from its own bytes, for the effect loader and the music player
// alike: whether it lost its end, and whether the length libsndfile declares for it can be held
// against what decodes.
#pragma once

#include <cstddef>
#include <string>

namespace kovra {

enum class DeclaredLength {
    Exact,    // the file's own count of its frames: a stream that decodes fewer lost its end
    Estimate, // a guess, or unknown: the sound is what decodes
    Cut,      // the file lost its end: libsndfile would read it as a shorter sound, or misread it
};

// The lengths trusted, kind by kind:
// - WAV (RIFF, RIFX, RF64, W64), AIFF, AIFC, 8SVX, 16SV and CAF, whatever their coding (PCM,
//   ADPCM, ALAC, ...): the size of the sample data is Exact. The file is Cut when a chunk that
//   starts within the form runs past the file's end, the samples' or a header's (before or after
//   the samples). A walk that meets a chunk name that is no name has lost its way: no verdict.
// - AU: the size of the sample data is Exact; Cut when more than follows the data's offset.
// - VOC: Cut when a sound block (type 1, 2 or 9) states more than the file holds. A walk that
//   reaches a block type outside 1-9 has lost its way (sox states a 16-bit block 8 bytes short):
//   no verdict.
// - Ogg (Vorbis, Opus): the last page's granule position is Exact once every logical stream that
//   begins ends with its end-of-stream page; one that does not, or a page that runs past the file's
//   end, is Cut.
// - FLAC: STREAMINFO's total samples is Exact; 0 says unknown (a stream written to a pipe): Estimate.
// - MPEG audio (MP3): Exact only from the frame count of a Xing or Info tag in the first frame;
//   otherwise libsndfile estimates it from the first frame's bitrate: Estimate.
// - Anything else: as libsndfile declares it, Exact.
// A size declared unknown (0xFFFFFFFF in a WAV or AU, -1 in a CAF, as written to a pipe) runs to
// the end of the file.
DeclaredLength judgeDeclaredLength(const unsigned char* bytes, std::size_t size);
// The same of a file on disk, read through a mapping so that only the pages holding headers are
// read (of an Ogg, every page's header: most of the file); Exact for a file that cannot be read.
DeclaredLength judgeDeclaredLengthOfFile(const std::string& path);

} // namespace kovra
