// The decoders of each kind of sound file, opened over the body of a file (its source must outlive
// the decoder).
#pragma once

#include "engine/audio/linux/SoundDecoder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kovra {

// A decoder, or why there is none.
struct DecoderOpening {
    std::unique_ptr<SoundDecoder> decoder;
    std::string failure;
    // A stream of parts (ConcatenatedDecoder.h): a fresh decoder at its start, the parts counted as
    // the judge counted them; null when a part no longer opens.
    std::function<std::unique_ptr<SoundDecoder>()> restart = nullptr;
};

// The decoder when its `failure()` is empty.
template <class Decoder> DecoderOpening openingOf(std::unique_ptr<Decoder> decoder) {
    std::string failure = decoder->failure();
    if (!failure.empty()) {
        return {nullptr, std::move(failure)};
    }
    return {std::move(decoder), {}};
}

// Any kind libsndfile reads.
DecoderOpening openSndFileDecoder(const SoundBody& body);
// Ogg Vorbis and Ogg Opus with every link of a chain (streams one after another), each link of
// the first one's channels and rate.
// Not `seekable`, a stream is read from its start only: a chain cut or damaged, which both libraries
// leave part of behind when they fail to open it for seeking (tests/lsan/ shows it).
DecoderOpening openVorbisDecoder(const SoundBody& body, bool seekable);
DecoderOpening openOpusDecoder(const SoundBody& body, bool seekable);
// The links of a chain one after the other, each opened alone by `openLink`: so the libraries never
// search a chain for its links (and libvorbisfile, ended while it does, leaves them behind), and
// links that share a serial number (a file concatenated with itself), one stream to both libraries,
// are each read.
DecoderOpening openOggLinksDecoder(std::vector<SoundBody> links,
                                   DecoderOpening (*openLink)(const SoundBody&, bool), bool seekable);
// MPEG audio from its first frame, file by file of a stream made of several (mpegFiles,
// SoundFileBody.h), each gapless where its encoder noted its delay and padding. Where no Xing or Info
// tag counts a file's frames (or the file goes on past them), every frame header of it is read first
// so that the declared length is what it holds, the tag's frame decoded as any other.
DecoderOpening openMpegDecoder(std::vector<SoundBody> files);

} // namespace kovra
