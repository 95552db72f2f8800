// Judging a sound file's length from its own bytes, for the effect loader and the music player
// alike: whether it lost its end, and whether the length its decoder declares for it can be held
// against what decodes.
#pragma once

#include "engine/audio/linux/SoundSource.h"

namespace kovra {

enum class DeclaredLength {
    Exact,    // the file's own count of its frames: a stream that decodes fewer lost its end
    Estimate, // a guess, or unknown: the sound is what decodes
    Cut,      // the file lost its end: its decoder would read it as a shorter sound, or misread it
};

// The lengths trusted, kind by kind, in the body of a file (without the ID3 tags around it); an Ogg
// body's pages are judged where they are walked (SoundFileBody.h):
// - WAV (RIFF, RIFX, RF64, W64), AIFF, AIFC, 8SVX, 16SV and CAF, whatever their coding (PCM,
//   ADPCM, ALAC, ...): the size of the sample data is Exact. The file is Cut when a chunk that
//   starts within the form runs past the file's end, the samples' or a header's (before or after
//   the samples), or when the form states more than the file holds and the file ends inside a
//   chunk's header; a W64 cut inside its own header is Cut too. A walk that meets a chunk name
//   that is no name has lost its way: no verdict. A chunk of odd size is followed by a pad byte of
//   any value, unless a chunk that fits in the file follows at once and none after the pad byte.
// - AU: the size of the sample data is Exact; Cut when more than follows the data's offset, or the
//   file ends inside the 24-byte header or before the offset.
// - VOC: Cut when a sound block (type 1, 2 or 9) states more than the file holds, the file ends
//   inside its header or a block's header, or holds no block. sox states a 16-bit type-9 block 8
//   bytes short: 8 bytes after its stated end, or 9 ending with a terminator, end it whole; fewer
//   (and more than none) are Cut unless they are whole blocks without sound to the file's end. A
//   walk that reaches a block type outside 1-9 has lost its way: no verdict.
// - FLAC: STREAMINFO's total samples is Exact; 0 says unknown (a stream written to a pipe): Estimate.
// - MPEG audio (MP3): Exact only from the frame counts of the Xing or Info tags in the first frame
//   of each file of the stream (files back to back, each ending where its frames stop at the next
//   file's start, or where its tag's count of bytes says, SoundFileBody.h), where none goes on past
//   the bytes its tag counts; otherwise Estimate, and the decoder counts the frames of each file
//   without such a tag, every one.
// A size declared unknown (0xFFFFFFFF in a WAV or AU, -1 in a CAF, 0x7FFFFFFFFFFFFFFF in a W64, as
// written to a pipe) runs to the end of the file.
DeclaredLength judgeDeclaredLength(const SoundBody& body);

} // namespace kovra
