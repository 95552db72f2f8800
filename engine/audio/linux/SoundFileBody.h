// The part of a sound file its container fills, and where an MPEG audio stream starts in it: what
// the length judges and the decoders read alike.
#pragma once

#include "engine/audio/linux/SoundSource.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kovra {

// The bytes between the ID3v2 tags before a file's container and the ID3v1 tag after it, which
// tag editors add to a file of any kind; "TAG" within the size a container states (an RF64's in
// "ds64", a CAF's in its chunks' sizes) is its own.
SoundBody soundFileBody(const SoundBody& file);

// Where the first frame of an MPEG audio stream starts, past zero bytes some encoders put before
// it (within the first 64 KiB): a frame header followed by another one, or by the end of the body.
// None for other bodies.
std::optional<std::size_t> mpegStreamStart(const SoundBody& body);
// Where an MPEG audio stream starts past bytes of any value, as its decoder finds it: the first
// frame header within the first 64 KiB that another follows. For bodies no other reader takes.
std::optional<std::size_t> mpegStreamPastOtherBytes(const SoundBody& body);

// The Xing tag ("Info" when the bitrate is constant) in the first frame of an MPEG stream, as LAME
// writes it: the frames after it and, where it says, the bytes of the stream it heads, its own frame
// included. None where the stream holds no such tag, or it counts no frames.
struct MpegInfoTag {
    std::uint32_t frames = 0;
    std::optional<std::uint32_t> bytes;
};
std::optional<MpegInfoTag> mpegInfoTag(const SoundBody& stream);

// Whether an MPEG file's length is its tag's count of frames: it has a tag, and the stream does not go
// on past the bytes the tag counts by more than a frame, or the frames after the tag's own are as
// many as it counts (a count of bytes too small).
bool mpegFileCounted(const SoundBody& file);

// The files an MPEG stream is made of, as concatenating MP3 files makes it: a file ends where its
// frames stop at another file's tagged first frame (past the ID3 tags and zero bytes between), also
// within the bytes its tag counts, or where its tag's count of bytes ends when another stream starts
// after it; a file without a tag ends only at a tagged file, past any untagged files and tags (an
// ID3v1 one) between, which decode with it. The last runs to the end of the stream. At most `most`
// (kMaxMpegFiles at the most), the last of which runs to the end whatever it holds.
constexpr std::size_t kMaxMpegFiles = 1000;
std::vector<SoundBody> mpegFiles(const SoundBody& stream, std::size_t most = kMaxMpegFiles);

// Whether the body begins as a container of a kind the engine reads (WAV, RF64, W64, AIFF, 8SVX,
// CAF, AU, FLAC, Ogg, VOC): what follows is its own, never another stream to search for.
bool beginsAsContainer(const SoundBody& body);

// libvorbisfile walks a chain's links by recursion and keeps every link's codec set-up in memory: a
// chain of tens of thousands of tiny links overflows a thread's stack, or takes gigabytes. A chain
// of more links than this, which no recording reaches, is refused before any decoder sees it.
constexpr std::size_t kMaxOggLinks = 1000;

// An Ogg body's pages, walked once: its links (a link is a run of pages that begin logical streams,
// a link that multiplexes streams beginning them all before any other page, followed by that link's
// other pages) and where each one starts, whether a link multiplexes streams, whether its streams are
// of more than one codec (by the first bytes of each one's first packet), whether the body is intact
// (pages to its end, each of whose checksum holds) and whether it is cut: a logical stream that
// begins lacks its end-of-stream page, or a page runs past the body's end (whether or not the
// streams had ended).
// Otherwise the last page's granule position is the body's exact length. The walk stops at bytes
// that are no page (a tag appended to the file); a body that begins with none is no chain. It also
// stops once the body has more links, or more streams begun and not yet ended, than kMaxOggLinks:
// such a body is refused whatever follows, so what follows is not judged.
struct OggChain {
    std::size_t links = 0;
    std::vector<int64_t> linkStarts; // offsets in the body
    bool multiplexed = false;
    bool mixed = false;
    bool intact = true;
    bool cut = false;
};
OggChain oggChain(const SoundBody& body);

// The sample data of a WAV whose format chunk says MPEG audio: layer III (tag 0x0055), as ffmpeg
// writes MP3 into a WAV, or layers I and II (0x0050), as broadcast WAVs carry them; none for other
// bodies.
std::optional<SoundBody> waveMpegData(const SoundBody& body);

// Whether the four bytes can name a chunk: printable characters, where sample data or noise would
// be anything.
bool isChunkName(const std::uint8_t* name);

// Whether the four bytes are an MPEG audio frame header of a version, layer, bitrate and rate that
// exist.
bool isMpegFrameHeader(const unsigned char* header);

} // namespace kovra
