// The sound-file opener shared by effects and music.
#include "engine/audio/linux/SoundFile.h"

#include "engine/audio/linux/SoundDecoders.h"
#include "engine/audio/linux/SoundFileBody.h"
#include "engine/core/Limits.h"
#include "engine/core/StringUtils.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace kovra {
namespace {

using Kind = SoundFile::Kind;

bool beginsAsOgg(const SoundBody& body) {
    return body.head(4) == std::vector<unsigned char>{'O', 'g', 'g', 'S'};
}

// An Ogg stream's kind from the first packet of its first page.
std::optional<Kind> oggKind(const SoundBody& file) {
    constexpr std::size_t kPageHeader = 27;
    const std::vector<unsigned char> body = file.head(kPageHeader + 255 + 8);
    if (body.size() < kPageHeader || std::memcmp(body.data(), "OggS", 4) != 0) {
        return std::nullopt;
    }
    const std::size_t packet = kPageHeader + body[kPageHeader - 1];
    const auto startsWith = [&](const char* magic, std::size_t size) {
        return body.size() >= packet + size && std::memcmp(body.data() + packet, magic, size) == 0;
    };
    if (startsWith("\x01vorbis", 7)) {
        return Kind::Vorbis;
    }
    return startsWith("OpusHead", 8) ? std::optional<Kind>(Kind::Opus) : std::nullopt;
}

// libsndfile takes a body that begins with an MPEG frame sync for MPEG audio and hands it to its own
// libmpg123 handle, which is not quiet: on a damaged stream it writes notes to stderr. Such a body
// goes to the engine's MPEG decoder, which is.
bool beginsWithMpegSync(const SoundBody& body) {
    const std::vector<unsigned char> head = body.head(2);
    return head.size() == 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

// Where the MPEG decoder finds the stream of a body that begins as MPEG audio: past the zero bytes
// some encoders put before it, or, where no frame starts at the sync pattern it begins with (an
// ID3v2 tag padded with 0xFF, junk), at the frame it resyncs to.
std::optional<SoundBody> mpegStream(const SoundBody& body) {
    if (const std::optional<std::size_t> start = mpegStreamStart(body)) {
        return body.from(static_cast<int64_t>(*start));
    }
    if (!beginsWithMpegSync(body)) {
        return std::nullopt;
    }
    return body.from(static_cast<int64_t>(mpegStreamPastOtherBytes(body).value_or(0)));
}

// `seekable` only for Ogg: see openVorbisDecoder. `parts`: an MPEG stream's files, the links of an Ogg
// chain (none for any other).
DecoderOpening openDecoder(const SoundBody& body, Kind kind, bool seekable,
                           const std::vector<SoundBody>& parts) {
    switch (kind) {
    case Kind::Vorbis:
        return parts.empty() ? openVorbisDecoder(body, seekable)
                             : openOggLinksDecoder(parts, openVorbisDecoder, seekable);
    case Kind::Opus:
        return parts.empty() ? openOpusDecoder(body, seekable)
                             : openOggLinksDecoder(parts, openOpusDecoder, seekable);
    case Kind::Mpeg:
        return openMpegDecoder(parts);
    case Kind::SndFile:
        break;
    }
    return openSndFileDecoder(body);
}

// The kinds of libsndfile whose lengths are judged.
bool isJudgedKind(int format) {
    constexpr int kJudged[] = {SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_RF64, SF_FORMAT_W64, SF_FORMAT_AIFF,
                               SF_FORMAT_SVX, SF_FORMAT_CAF,   SF_FORMAT_AU,   SF_FORMAT_VOC, SF_FORMAT_FLAC};
    return std::ranges::find(kJudged, format & SF_FORMAT_TYPEMASK) != std::end(kJudged);
}

std::string kindName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) != 0 || info.name == nullptr) {
        return StringUtils::format("0x%X", info.format);
    }
    return info.name;
}

// Why the decoder's layout cannot be played, or nothing.
std::string layoutFailure(const SoundDecoder& decoder, DeclaredLength length) {
    if (decoder.channels() < 1 || decoder.channels() > 2) {
        return StringUtils::format("%d channels, not one or two", decoder.channels());
    }
    if (decoder.sampleRate() < limits::kMinSampleRate) {
        return StringUtils::format("a sample rate of %d Hz, below %d Hz", decoder.sampleRate(),
                                   limits::kMinSampleRate);
    }
    if (decoder.sampleRate() > limits::kMaxSampleRate) {
        return StringUtils::format("a sample rate of %d Hz, above %d Hz", decoder.sampleRate(),
                                   limits::kMaxSampleRate);
    }
    if (length == DeclaredLength::Exact && decoder.declaredFrames() <= 0) {
        return "no samples";
    }
    return {};
}

// What a file's bytes say it is, before any decoder reads it.
struct Judged {
    SoundBody body;
    Kind kind;
    DeclaredLength length;
    OggChain chain;
    std::vector<SoundBody> parts; // read one after the other (openDecoder)
};

// The links of an Ogg chain, from where each starts to where the next does.
std::vector<SoundBody> linksOf(const SoundBody& body, const std::vector<int64_t>& starts) {
    std::vector<SoundBody> links;
    for (std::size_t link = 0; link < starts.size(); ++link) {
        const int64_t end = link + 1 < starts.size() ? starts[link + 1] : body.size;
        links.push_back({body.source, body.start + starts[link], end - starts[link]});
    }
    return links;
}

// An MPEG stream is judged where its decoder finds it, as far as its `mostFiles` files.
Judged judge(const SoundBody& file, std::size_t mostFiles) {
    Judged judged{file, Kind::SndFile, DeclaredLength::Exact, oggChain(file), {}};
    if (const std::optional<Kind> ogg = oggKind(file)) {
        judged.kind = *ogg;
        judged.parts =
            judged.chain.links > 1 ? linksOf(file, judged.chain.linkStarts) : std::vector<SoundBody>();
    } else if (const std::optional<SoundBody> mpeg = mpegStream(file)) {
        judged.body = *mpeg;
        judged.kind = Kind::Mpeg;
        judged.parts = mpegFiles(judged.body, mostFiles);
    }
    // An MPEG stream's length is exact where the tag of each of its files counts them.
    judged.length = judged.chain.cut                                     ? DeclaredLength::Cut
                    : judged.kind != Kind::Mpeg                          ? judgeDeclaredLength(judged.body)
                    : std::ranges::all_of(judged.parts, mpegFileCounted) ? DeclaredLength::Exact
                                                                         : DeclaredLength::Estimate;
    // ffmpeg's MP3 in a WAV: the stream in its data chunk, whose frames are counted (the chunk's size
    // counts bytes, not frames).
    if (const std::optional<SoundBody> mpeg = waveMpegData(file)) {
        judged.body = mpegStream(*mpeg).value_or(*mpeg);
        judged.length = judged.length == DeclaredLength::Cut ? judged.length : DeclaredLength::Estimate;
        judged.kind = Kind::Mpeg;
        judged.parts = mpegFiles(judged.body, mostFiles);
    }
    return judged;
}

// Why the file is refused before any decoder sees it, or nothing.
std::string refusalBeforeDecoding(const Judged& judged, std::optional<std::size_t> mostMpegFiles) {
    if (judged.kind == Kind::SndFile && beginsAsOgg(judged.body)) {
        return "an Ogg stream of neither Vorbis nor Opus";
    }
    if (judged.kind == Kind::Mpeg && mostMpegFiles && judged.parts.size() > *mostMpegFiles) {
        return StringUtils::format(
            "MPEG audio of more than %zu files back to back, more than the engine judges "
            "as one sound effect",
            *mostMpegFiles);
    }
    if (judged.kind != Kind::Vorbis && judged.kind != Kind::Opus) {
        return {};
    }
    if (judged.chain.links > kMaxOggLinks) {
        return StringUtils::format("a chain of more than %zu Ogg streams", kMaxOggLinks);
    }
    // libvorbisfile loses its way in the pages of streams played together (a video's, a second
    // sound's): such a file is refused, not played short.
    if (judged.chain.multiplexed) {
        return "an Ogg file of several streams played together, which the engine does not read";
    }
    // Each library reads its own codec only: opening the chain for seeking, it fails inside and
    // leaves part of it behind.
    if (judged.chain.mixed) {
        return "a chain of Ogg streams of different codecs, which the engine does not read";
    }
    return {};
}

// A stream cut or damaged (a page whose checksum fails, bytes that are no page) is read from its
// start only: opening such a one for seeking, libvorbisfile and libopusfile leave part of it behind.
bool isSeekable(const Judged& judged) {
    const bool ogg = judged.kind == Kind::Vorbis || judged.kind == Kind::Opus;
    return judged.length != DeclaredLength::Cut && (!ogg || judged.chain.intact);
}

DecoderOpening openAsMpeg(Judged& judged) {
    judged.kind = Kind::Mpeg;
    judged.parts = mpegFiles(judged.body);
    return openMpegDecoder(judged.parts);
}

// The judged kind's decoder, or the MPEG one where the bytes turn out to be MPEG audio after all
// (the kind, body and length then the stream's).
DecoderOpening openFoundDecoder(Judged& judged, bool seekable) {
    DecoderOpening opened = openDecoder(judged.body, judged.kind, seekable, judged.parts);
    if (judged.kind != Kind::SndFile) {
        return opened;
    }
    // libsndfile also knows MPEG streams that begin otherwise.
    if (opened.decoder && (opened.decoder->format() & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        return openAsMpeg(judged);
    }
    // An MPEG stream after bytes no reader knows, found as its own decoder would resync to it; a
    // container's own samples are never searched (they may hold runs that read as frame headers).
    if (const std::optional<std::size_t> start = !opened.decoder && !beginsAsContainer(judged.body)
                                                     ? mpegStreamPastOtherBytes(judged.body)
                                                     : std::nullopt) {
        judged.body = judged.body.from(static_cast<int64_t>(*start));
        judged.length = judgeDeclaredLength(judged.body);
        return openAsMpeg(judged);
    }
    return opened;
}

// Why the file its decoder opened cannot be played, or nothing.
std::string playFailure(const SoundDecoder& decoder, Kind kind, DeclaredLength length) {
    if (kind == Kind::SndFile && !isJudgedKind(decoder.format())) {
        return "a file of the kind " + kindName(decoder.format()) + ", which the engine does not read";
    }
    return layoutFailure(decoder, length);
}

} // namespace

SoundFile::SoundFile(std::unique_ptr<SoundSource> source, const SoundBody& body, Kind kind,
                     DeclaredLength length, bool seekable,
                     std::function<std::unique_ptr<SoundDecoder>()> restart)
    : _source(std::move(source)), _body(body), _kind(kind), _length(length), _seekable(seekable),
      _restart(std::move(restart)) {}

bool SoundFile::opensByReadingWhole(const SoundSource& source) {
    if (source.size() <= kReadAtOnceBytes) {
        return false;
    }
    const SoundBody body = soundFileBody({&source, 0, source.size()});
    return !beginsAsContainer(body) || beginsAsOgg(body) || waveMpegData(body);
}

SoundFile::Opening SoundFile::open(std::unique_ptr<SoundSource> source,
                                   std::optional<std::size_t> mostMpegFiles) {
    if (source->size() == 0) {
        return {nullptr, nullptr, DeclaredLength::Exact, "empty"};
    }
    // One file past the bound tells a stream of too many.
    Judged judged = judge(soundFileBody({source.get(), 0, source->size()}),
                          mostMpegFiles ? *mostMpegFiles + 1 : kMaxMpegFiles);
    if (std::string refusal = refusalBeforeDecoding(judged, mostMpegFiles); !refusal.empty()) {
        return {nullptr, nullptr, judged.length, std::move(refusal)};
    }
    const bool seekable = isSeekable(judged);
    DecoderOpening opened = openFoundDecoder(judged, seekable);
    if (!opened.decoder) {
        return {nullptr, nullptr, judged.length, std::move(opened.failure)};
    }
    if (std::string failure = playFailure(*opened.decoder, judged.kind, judged.length); !failure.empty()) {
        return {nullptr, nullptr, judged.length, std::move(failure)};
    }
    std::unique_ptr<SoundFile> file(new SoundFile(std::move(source), judged.body, judged.kind, judged.length,
                                                  seekable, std::move(opened.restart)));
    return {std::move(file), std::move(opened.decoder), judged.length, {}};
}

std::unique_ptr<SoundDecoder> SoundFile::reopen() const {
    return _restart ? _restart() : openDecoder(_body, _kind, _seekable, {}).decoder;
}

} // namespace kovra
