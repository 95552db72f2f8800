// SoundFile: the one way the effect loader and the music player open a sound file: the same bytes,
// the same guess of the kind, the same verdict on its length and layout.
#pragma once

#include "engine/audio/linux/SoundDecoder.h"
#include "engine/audio/linux/SoundFileTruncation.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

class SoundFile {
public:
    enum class Kind { SndFile, Vorbis, Opus, Mpeg };

    // A file opened with a decoder at its start, or why it cannot be played; the verdict on its
    // length either way.
    struct Opening {
        std::unique_ptr<SoundFile> file;
        std::unique_ptr<SoundDecoder> decoder;
        DeclaredLength length = DeclaredLength::Exact;
        std::string failure;
    };

    // The kinds read: WAV (RIFF, RIFX, RF64, W64), AIFF, AIFC, 8SVX, 16SV, CAF, AU, VOC and FLAC
    // through libsndfile, Ogg Vorbis and Ogg Opus (every link of a chain, also links that share a
    // serial number) through libvorbisfile and
    // libopusfile (a chain of at most 1000 links of one codec, none of several streams played together), MPEG
    // audio through libmpg123 (found past other bytes within its first 64 KiB, never in another container's
    // samples, and in a WAV as ffmpeg writes it); ID3 tags around any of them are skipped. Other kinds
    // libsndfile knows are refused by name: their lengths are not judged. A file must hold one or two
    // channels at a rate the engine plays, and samples where its length is trusted. The decoders read
    // the source as they go: a file on disk stays open as long as the SoundFile. With
    // `mostMpegFiles`, MPEG audio of more files back to back is refused, naming the bound: each file
    // takes a decoder of its own to judge.
    static Opening open(std::unique_ptr<SoundSource> source, std::optional<std::size_t> mostMpegFiles = {});
    // Whether `open` may read the source whole inside library calls that cannot be cut: an Ogg
    // stream's pages are walked, an MPEG stream's frames, every frame header of an MPEG file without a
    // tag that counts them scanned again by libmpg123, and bytes that begin as no container may
    // turn out an MPEG stream. The containers libsndfile reads open by their headers, and a file of
    // at most kReadAtOnceBytes is read whole in a few milliseconds, whatever it holds. Reads the
    // first bytes only.
    static constexpr int64_t kReadAtOnceBytes = int64_t{4} << 20;
    static bool opensByReadingWhole(const SoundSource& source);

    // A fresh decoder at the start of the file, reading no more of it than its start (the parts of a
    // stream counted as they were when it was judged); null only where the library failed for want
    // of memory, or a part no longer opens.
    std::unique_ptr<SoundDecoder> reopen() const;
    DeclaredLength length() const { return _length; }
    // Bytes of the container, without tags: what any stored samples fit in.
    std::size_t size() const { return static_cast<std::size_t>(_body.size); }

private:
    SoundFile(std::unique_ptr<SoundSource> source, const SoundBody& body, Kind kind, DeclaredLength length,
              bool seekable, std::function<std::unique_ptr<SoundDecoder>()> restart);

    std::unique_ptr<SoundSource> _source;
    SoundBody _body; // within the source: what the decoders read
    Kind _kind;
    DeclaredLength _length;
    bool _seekable; // an Ogg stream's decoders open it for seeking
    // A stream of parts (an MPEG stream's files, an Ogg chain's links): reopened from their counts.
    std::function<std::unique_ptr<SoundDecoder>()> _restart;
};

} // namespace kovra
