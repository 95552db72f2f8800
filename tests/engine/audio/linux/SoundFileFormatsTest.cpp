// Tests for sound files of every kind the engine reads, as their writers make them, whole and cut,
// through both readers: the effect loader and the music player, heard through OpenAL Soft's loopback
// device.
#include "engine/audio/linux/KAStreamingPlayer.h"
#include "engine/audio/linux/SoundFileLoader.h"

#include "engine/core/ByteReader.h"
#include "tests/engine/audio/linux/AudioTestSupport.h"
#include "tests/support/LogCapture.h"

#include <AL/al.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <random>

namespace kovra {
namespace {

namespace fs = std::filesystem;

constexpr int kToneChannels = 2;
constexpr int kFrames = test::kRate; // one second

using Bytes = std::vector<unsigned char>;

// A tone under noise, interleaved: no coder shrinks it to little more than its headers, so half of
// a compressed file still holds sound.
std::vector<short> noisyTone(int silentFrames, int channels = kToneChannels) {
    std::minstd_rand noise(7);
    std::uniform_int_distribution<int> noiseLevel(-1000, 1000);
    std::vector<short> samples(static_cast<size_t>(kFrames) * channels);
    for (size_t index = static_cast<size_t>(silentFrames) * channels; index < samples.size(); ++index) {
        const double phase =
            2.0 * std::numbers::pi * 440.0 * static_cast<double>(index / channels) / test::kRate;
        samples[index] = static_cast<short>(std::lround(12000.0 * std::sin(phase)) + noiseLevel(noise));
    }
    return samples;
}

void writeNoisyTone(const std::string& path, int format, int silentFrames = 0, int channels = kToneChannels) {
    SF_INFO info{};
    info.samplerate = test::kRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    sf_writef_short(file, noisyTone(silentFrames, channels).data(), kFrames);
    sf_close(file);
}

// What libsndfile decodes of the file from its start, as interleaved 16-bit samples.
std::vector<short> decodeAll(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return {};
    }
    std::vector<short> samples;
    std::vector<short> chunk(static_cast<size_t>(4096) * info.channels);
    sf_count_t got = 0;
    while ((got = sf_readf_short(file, chunk.data(), 4096)) > 0) {
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }
    sf_close(file);
    return samples;
}

// ---- Files as other writers make them ----

void putLittle(Bytes& bytes, uint32_t value, int count) {
    for (int index = 0; index < count; ++index) {
        bytes.push_back(static_cast<unsigned char>(value >> (8 * index)));
    }
}

// A 16-bit VOC as sox writes it: one type-9 block whose stated size, counted as (samples + 2) x 2,
// falls 8 bytes short of its 12-byte header and the samples that follow.
Bytes soxVoc(const std::vector<short>& samples, int channels) {
    Bytes bytes(std::begin("Creative Voice File\x1A"), std::end("Creative Voice File\x1A") - 1);
    putLittle(bytes, 0x1A, 2);                                            // first block's offset
    putLittle(bytes, 0x010A, 2);                                          // version
    putLittle(bytes, 0x1129, 2);                                          // the version checked
    bytes.push_back(9);                                                   // sound data, new format
    putLittle(bytes, static_cast<uint32_t>((samples.size() + 2) * 2), 3); // size, 8 bytes short
    putLittle(bytes, test::kRate, 4);                                     // rate
    bytes.push_back(16);                                                  // bits
    bytes.push_back(static_cast<unsigned char>(channels));
    putLittle(bytes, 4, 2); // signed 16-bit linear PCM
    putLittle(bytes, 0, 4); // reserved
    for (const short sample : samples) {
        putLittle(bytes, static_cast<uint16_t>(sample), 2);
    }
    bytes.push_back(0); // the terminator block
    return bytes;
}

void writeSoxVoc(const std::string& path) {
    test::writeBytes(path, soxVoc(noisyTone(0), kToneChannels));
}

void writeMp3WithoutXingTag(const std::string& path) {
    constexpr int kSilentStart = 2048; // most of the first two frames
    writeNoisyTone(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kSilentStart);
    Bytes bytes = test::readBytes(path);
    test::dropXingFrame(bytes);
    test::writeBytes(path, bytes);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    ASSERT_GT(info.frames, static_cast<sf_count_t>(decodeAll(path).size() / kToneChannels))
        << "the estimate should exceed what decodes";
}

// An AIFF whose COMM chunk, which gives the rate, comes after the samples (SSND).
void moveCommAfterSamples(Bytes& bytes) {
    constexpr size_t kFormHeader = 12;
    for (size_t at = kFormHeader; at + 8 <= bytes.size();) {
        const size_t size = static_cast<size_t>(bytes[at + 4]) << 24 |
                            static_cast<size_t>(bytes[at + 5]) << 16 |
                            static_cast<size_t>(bytes[at + 6]) << 8 | bytes[at + 7];
        const size_t end = at + 8 + size + (size & 1);
        if (std::memcmp(&bytes[at], "COMM", 4) == 0) {
            const Bytes comm(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end));
            bytes.erase(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end));
            bytes.insert(bytes.end(), comm.begin(), comm.end());
            return;
        }
        at = end;
    }
    FAIL() << "no COMM chunk";
}

using Damage = std::function<void(Bytes& bytes)>;

// ---- Ogg pages ----

constexpr size_t kOggPageHeader = 27;

// Where the segments of the page at `start` begin, after its header and its table of their sizes.
size_t oggBodyStart(const Bytes& bytes, size_t start) {
    return start + kOggPageHeader + bytes[start + kOggPageHeader - 1];
}

size_t oggPageSize(const Bytes& bytes, size_t start) {
    const size_t body = oggBodyStart(bytes, start);
    return body - start +
           std::accumulate(bytes.data() + start + kOggPageHeader, bytes.data() + body, size_t{0});
}

size_t lastOggPageStart(const Bytes& bytes) {
    size_t start = 0;
    while (start + oggPageSize(bytes, start) < bytes.size()) {
        start += oggPageSize(bytes, start);
    }
    return start;
}

// Ogg's CRC-32: polynomial 0x04C11DB7, not reflected, over the page with its checksum field zeroed.
uint32_t oggChecksum(const Bytes& page) {
    uint32_t crc = 0;
    for (const unsigned char byte : page) {
        crc ^= uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

std::vector<Bytes> oggPages(const Bytes& bytes) {
    std::vector<Bytes> pages;
    for (size_t start = 0; start < bytes.size(); start += oggPageSize(bytes, start)) {
        pages.emplace_back(bytes.begin() + static_cast<long>(start),
                           bytes.begin() + static_cast<long>(start + oggPageSize(bytes, start)));
    }
    return pages;
}

// The page with its serial number changed by `change`, its checksum made anew.
Bytes withSerial(Bytes page, uint32_t change) {
    constexpr size_t kSerialAt = 14;
    constexpr size_t kChecksumAt = 22;
    test::setLittle32(page, kSerialAt, ByteReader(&page[kSerialAt], 4).readU32LE().value_or(0) ^ change);
    test::setLittle32(page, kChecksumAt, 0);
    test::setLittle32(page, kChecksumAt, oggChecksum(page));
    return page;
}

// The file's pages `count` times over, each copy's links links of their own.
Damage chainedCopies(uint32_t count) {
    return [count](Bytes& bytes) {
        const std::vector<Bytes> link = oggPages(bytes);
        bytes.clear();
        for (uint32_t copy = 0; copy < count; ++copy) {
            for (const Bytes& page : link) {
                const Bytes changed = withSerial(page, (copy + 1) << 12);
                bytes.insert(bytes.end(), changed.begin(), changed.end());
            }
        }
    };
}

// Every page under the first page's serial number, as `cat` makes a chain of one file twice.
void oneSerial(Bytes& bytes) {
    constexpr size_t kSerialAt = 14;
    const uint32_t first = ByteReader(&bytes[kSerialAt], 4).readU32LE().value_or(0);
    Bytes changed;
    for (const Bytes& page : oggPages(bytes)) {
        const Bytes same = withSerial(page, ByteReader(&page[kSerialAt], 4).readU32LE().value_or(0) ^ first);
        changed.insert(changed.end(), same.begin(), same.end());
    }
    bytes = changed;
}

// The file with `count` more streams begun beside its own, each a copy of its first page under a
// serial of its own, and ended after the file's pages by a page of each.
Damage streamsBegunTogether(uint32_t count) {
    constexpr size_t kFlagsAt = 5;
    constexpr unsigned char kEndsStream = 0x04;
    return [count](Bytes& bytes) {
        const std::vector<Bytes> pages = oggPages(bytes);
        Bytes ending = pages.front();
        ending[kFlagsAt] = kEndsStream;
        bytes.assign(pages.front().begin(), pages.front().end());
        for (uint32_t copy = 0; copy < count; ++copy) {
            const Bytes begun = withSerial(pages.front(), (copy + 1) << 12);
            bytes.insert(bytes.end(), begun.begin(), begun.end());
        }
        for (auto page = pages.begin() + 1; page != pages.end(); ++page) {
            bytes.insert(bytes.end(), page->begin(), page->end());
        }
        for (uint32_t copy = 0; copy < count; ++copy) {
            const Bytes ended = withSerial(ending, (copy + 1) << 12);
            bytes.insert(bytes.end(), ended.begin(), ended.end());
        }
    };
}

// The sizes of the packets a page holds, from its table of segment sizes: a packet ends with the
// first segment shorter than 255 bytes.
std::vector<size_t> oggPacketSizes(const Bytes& bytes, size_t start) {
    const unsigned char segmentCount = bytes[start + kOggPageHeader - 1];
    std::vector<size_t> sizes{0};
    for (size_t index = 0; index < segmentCount; ++index) {
        const unsigned char segment = bytes[start + kOggPageHeader + index];
        sizes.back() += segment;
        if (segment < 255) {
            sizes.push_back(0);
        }
    }
    sizes.pop_back();
    return sizes;
}

// A page of whole packets with the capture pattern, flags, granule position and serial number of
// the page at `model`.
Bytes oggPage(const Bytes& bytes, size_t model, uint32_t sequence, const std::vector<Bytes>& packets) {
    constexpr size_t kChecksumAt = 22;
    Bytes page(bytes.begin() + static_cast<long>(model), bytes.begin() + static_cast<long>(model + 18));
    putLittle(page, sequence, 4);
    putLittle(page, 0, 4); // the checksum, over the page with this field zeroed
    page.push_back(0);
    for (const Bytes& packet : packets) {
        page.back() = static_cast<unsigned char>(page.back() + packet.size() / 255 + 1);
    }
    for (const Bytes& packet : packets) {
        page.insert(page.end(), packet.size() / 255, 255);
        page.push_back(static_cast<unsigned char>(packet.size() % 255));
    }
    for (const Bytes& packet : packets) {
        page.insert(page.end(), packet.begin(), packet.end());
    }
    Bytes checksum;
    putLittle(checksum, oggChecksum(page), 4);
    std::copy(checksum.begin(), checksum.end(), page.begin() + kChecksumAt);
    return page;
}

// libsndfile pages the comment and setup headers of a Vorbis stream together; other muxers give
// each its own page. So paged, the file is cut inside the setup header's page: the comment header
// has been read when the setup header turns out missing.
void cutInsideVorbisSetupPage(Bytes& bytes) {
    const size_t second = oggPageSize(bytes, 0);
    const std::vector<size_t> packets = oggPacketSizes(bytes, second);
    const auto comment = bytes.begin() + static_cast<long>(oggBodyStart(bytes, second));
    const auto setup = comment + static_cast<long>(packets[0]);
    const Bytes commentPage = oggPage(bytes, second, 1, {Bytes(comment, setup)});
    const Bytes setupPage = oggPage(bytes, second, 2, {Bytes(setup, setup + static_cast<long>(packets[1]))});
    bytes.resize(second);
    bytes.insert(bytes.end(), commentPage.begin(), commentPage.end());
    bytes.insert(bytes.end(), setupPage.begin(), setupPage.begin() + static_cast<long>(setupPage.size() / 2));
}

// The Vorbis file with its comment header padded by bytes after its last field, which a decoder
// does not read.
Bytes withCommentPadded(const Bytes& bytes, size_t padding) {
    const size_t second = oggPageSize(bytes, 0);
    const std::vector<size_t> packets = oggPacketSizes(bytes, second);
    const auto comment = bytes.begin() + static_cast<long>(oggBodyStart(bytes, second));
    const auto setup = comment + static_cast<long>(packets[0]);
    Bytes paddedComment(comment, setup);
    paddedComment.resize(paddedComment.size() + padding, 0);
    const Bytes page =
        oggPage(bytes, second, 1, {paddedComment, Bytes(setup, setup + static_cast<long>(packets[1]))});
    Bytes padded(bytes.begin(), bytes.begin() + static_cast<long>(second));
    padded.insert(padded.end(), page.begin(), page.end());
    padded.insert(padded.end(), bytes.begin() + static_cast<long>(second + oggPageSize(bytes, second)),
                  bytes.end());
    return padded;
}

// libsndfile's Vorbis file, its comment header padded so that its last page's header ends just
// before 64 KiB and its table of segment sizes runs across that boundary.
void lastOggPageAcross64KiB(Bytes& bytes) {
    constexpr size_t kBoundary = size_t{64} << 10;
    ASSERT_EQ(oggPacketSizes(bytes, oggPageSize(bytes, 0)).size(), 2u) << "comment and setup on one page";
    const size_t lastSegments = bytes[lastOggPageStart(bytes) + kOggPageHeader - 1];
    const size_t target = kBoundary - kOggPageHeader - lastSegments / 2;
    size_t padding = target - lastOggPageStart(bytes);
    Bytes padded = withCommentPadded(bytes, padding);
    while (lastOggPageStart(padded) > target) {
        padding -= lastOggPageStart(padded) - target;
        padded = withCommentPadded(bytes, padding);
    }
    const size_t last = lastOggPageStart(padded);
    ASSERT_LE(last + kOggPageHeader, kBoundary);
    ASSERT_GT(last + kOggPageHeader + lastSegments, kBoundary);
    bytes = padded;
}

// A page's first bytes after the streams ended, as a cut copy of a longer file leaves them.
void appendCutPage(Bytes& bytes) {
    const Bytes page(bytes.begin(), bytes.begin() + static_cast<long>(kOggPageHeader));
    bytes.insert(bytes.end(), page.begin(), page.end());
}

// ---- Tags, pads and pipes of other writers ----

// An ID3v2 tag of 20 bytes of padding, with its footer where asked (version 4 only).
Bytes id3v2Tag(unsigned char version, bool footer) {
    constexpr unsigned char kSize = 20;
    const unsigned char flags = footer ? 0x10 : 0x00;
    Bytes tag = {'I', 'D', '3', version, 0, flags, 0, 0, 0, kSize};
    tag.resize(tag.size() + kSize, 0);
    if (footer) {
        const Bytes footerBytes = {'3', 'D', 'I', version, 0, flags, 0, 0, 0, kSize};
        tag.insert(tag.end(), footerBytes.begin(), footerBytes.end());
    }
    return tag;
}

Damage prepended(Bytes before) {
    return [before](Bytes& bytes) {
        bytes.insert(bytes.begin(), before.begin(), before.end());
    };
}

Damage withTags(std::vector<Damage> damages) {
    return [damages](Bytes& bytes) {
        for (const Damage& damage : damages) {
            damage(bytes);
        }
    };
}

// A RIFF or FORM size of a pipe (0xFFFFFFFF) or of a writer that never filled it in (0).
Damage formSize(uint32_t size, bool bigEndian) {
    return [size, bigEndian](Bytes& bytes) {
        bigEndian ? test::setBig32(bytes, 4, size) : test::setLittle32(bytes, 4, size);
    };
}

// A chunk of 5 bytes after the WAV's format chunk, padded with the given byte.
Damage oddChunkPaddedWith(unsigned char pad) {
    return [pad](Bytes& bytes) {
        constexpr size_t kFormatChunkEnd = 12 + 8 + 16;
        const Bytes chunk = {'j', 'u', 'n', 'k', 5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', pad};
        bytes.insert(bytes.begin() + kFormatChunkEnd, chunk.begin(), chunk.end());
        test::setLittle32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
    };
}

// Garbles the first audio frame of a FLAC stream, after its metadata blocks.
void damageFirstFlacFrame(Bytes& bytes) {
    size_t at = 4; // "fLaC"
    for (bool last = false; !last && at + 4 <= bytes.size();
         at += 4 + (size_t{bytes[at + 1]} << 16 | size_t{bytes[at + 2]} << 8 | bytes[at + 3])) {
        last = (bytes[at] & 0x80) != 0;
    }
    for (size_t index = at + 8; index < at + 400 && index < bytes.size(); ++index) {
        bytes[index] ^= 0x5A;
    }
}

// An MP3 stream in a WAV, as ffmpeg writes it: a format chunk of tag 0x0055 with the fields of
// MPEGLAYER3WAVEFORMAT, a fact chunk, then the stream as the data.
void inWave(Bytes& bytes) {
    Bytes wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    putLittle(wave, 30, 4);
    for (const auto& [value, size] : std::initializer_list<std::pair<uint32_t, int>>{{0x55, 2},
                                                                                     {kToneChannels, 2},
                                                                                     {test::kRate, 4},
                                                                                     {16000, 4},
                                                                                     {1, 2},
                                                                                     {0, 2},
                                                                                     {12, 2},
                                                                                     {1, 2},
                                                                                     {2, 4},
                                                                                     {418, 2},
                                                                                     {1, 2},
                                                                                     {1393, 2}}) {
        putLittle(wave, value, size);
    }
    wave.insert(wave.end(), {'f', 'a', 'c', 't', 4, 0, 0, 0});
    putLittle(wave, kFrames, 4);
    wave.insert(wave.end(), {'d', 'a', 't', 'a'});
    putLittle(wave, static_cast<uint32_t>(bytes.size()), 4);
    wave.insert(wave.end(), bytes.begin(), bytes.end());
    if (bytes.size() % 2 != 0) {
        wave.push_back(0);
    }
    test::setLittle32(wave, 4, static_cast<uint32_t>(wave.size() - 8));
    bytes = wave;
}

// The stream in a WAV of tag 0x0050 (MPEG layers I and II, as broadcast WAVs carry them) whose
// format chunk is followed by 70,000 bytes of a LIST chunk: the stream is the WAV's data, wherever
// that starts.
void inWaveOfMpegTagAfterList(Bytes& bytes) {
    constexpr size_t kFormatTagAt = 20;
    constexpr size_t kFormatChunkEnd = 12 + 8 + 30;
    constexpr uint32_t kListSize = 70000;
    inWave(bytes);
    bytes[kFormatTagAt] = 0x50;
    Bytes list = {'L', 'I', 'S', 'T'};
    putLittle(list, kListSize, 4);
    list.resize(list.size() + kListSize, 'a');
    bytes.insert(bytes.begin() + kFormatChunkEnd, list.begin(), list.end());
    test::setLittle32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
}

// A WAV of format tag 0x7777, which no reader knows, whose samples hold two MPEG-1 layer III frame
// headers (128 kbit/s at 44.1 kHz: frames of 417 bytes), one frame apart.
void samplesLikeMpegFrames(Bytes& bytes) {
    constexpr size_t kFormatTagAt = 20;
    constexpr size_t kFirstHeaderAt = 1000;
    constexpr unsigned char kHeader[] = {0xFF, 0xFB, 0x90, 0x64};
    bytes[kFormatTagAt] = 0x77;
    bytes[kFormatTagAt + 1] = 0x77;
    std::copy(std::begin(kHeader), std::end(kHeader), bytes.begin() + kFirstHeaderAt);
    std::copy(std::begin(kHeader), std::end(kHeader), bytes.begin() + kFirstHeaderAt + 417);
}

// The file `count` times over, as `cat` makes it of copies.
Damage backToBack(int count) {
    return [count](Bytes& bytes) {
        const Bytes file = bytes;
        for (int copy = 1; copy < count; ++copy) {
            bytes.insert(bytes.end(), file.begin(), file.end());
        }
    };
}

// The file `count` times over, the Xing or Info tag of each copy counting the bytes from its own
// start to the end of them all, the next files' bytes with its own.
Damage backToBackEachCountingTheRest(int count) {
    return [count](Bytes& bytes) {
        const std::string head(bytes.begin(), bytes.begin() + 64);
        const size_t tag = head.find("Info") != std::string::npos ? head.find("Info") : head.find("Xing");
        ASSERT_NE(tag, std::string::npos);
        const Bytes file = bytes;
        bytes.clear();
        for (int copy = 0; copy < count; ++copy) {
            const size_t at = bytes.size();
            bytes.insert(bytes.end(), file.begin(), file.end());
            test::setBig32(bytes, at + tag + 12, static_cast<uint32_t>(file.size() * (count - copy)));
        }
    };
}

// lame-untagged-then-tagged.mp3's untagged file twice, an ID3v1 tag after each, then its tagged file:
// the run of untagged files decodes as one stream, up to the tagged file, which decodes alone.
void untaggedRunWithId3v1Tags(Bytes& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    const size_t tag = std::min(text.find("Info"), text.find("Xing"));
    ASSERT_NE(tag, std::string::npos);
    size_t frame = tag - 4;
    while (frame > 0 && !(bytes[frame] == 0xFF && (bytes[frame + 1] & 0xE0) == 0xE0)) {
        --frame;
    }
    const Bytes untagged(bytes.begin(), bytes.begin() + static_cast<long>(frame));
    const Bytes tagged(bytes.begin() + static_cast<long>(frame), bytes.end());
    bytes.clear();
    for (int copy = 0; copy < 2; ++copy) {
        bytes.insert(bytes.end(), untagged.begin(), untagged.end());
        test::appendId3v1Tag(bytes);
    }
    bytes.insert(bytes.end(), tagged.begin(), tagged.end());
}

// An AU whose size field says "unknown", as written to a pipe.
void auSizeUnknown(Bytes& bytes) {
    test::setBig32(bytes, 8, 0xFFFFFFFFu);
}

void samplesEndingInTag(Bytes& bytes) {
    std::memcpy(&bytes[bytes.size() - 128], "TAG", 3);
}

Damage keptTo(size_t size) {
    return [size](Bytes& bytes) {
        bytes.resize(size);
    };
}

Damage cutBy(size_t count) {
    return [count](Bytes& bytes) {
        bytes.resize(bytes.size() - count);
    };
}

// A WAV whose samples are followed by an INFO list, cut inside the list's header.
void cutInsideTrailingListHeader(Bytes& bytes) {
    test::appendInfoList(bytes, true);
    bytes.resize(bytes.size() - (8 + 97 + 1) + 5);
}

// ---- The table ----

using Maker = std::function<void(const std::string& path)>;

Maker written(int format, int channels = kToneChannels) {
    return [format, channels](const std::string& path) {
        writeNoisyTone(path, format, 0, channels);
    };
}

// A small file made by another program's encoder, kept beside the tests.
Maker copied(const std::string& fixture) {
    return [fixture](const std::string& path) {
        test::writeBytes(path, test::readBytes(std::string(KOVRA_SOUND_FIXTURES) + "/" + fixture));
    };
}

// A tenth of a second of tone in one channel: a link of a chain.
Maker shortLink(int format) {
    return [format](const std::string& path) {
        test::writeTone(path, format, {.frames = test::kRate / 10});
    };
}

// Another such file after the file's own bytes: for Ogg files, the next links of a chain.
Damage followedBy(const std::string& fixture) {
    return [fixture](Bytes& bytes) {
        const Bytes next = test::readBytes(std::string(KOVRA_SOUND_FIXTURES) + "/" + fixture);
        bytes.insert(bytes.end(), next.begin(), next.end());
    };
}

Maker damaged(Maker make, Damage damage) {
    return [make, damage](const std::string& path) {
        make(path);
        Bytes bytes = test::readBytes(path);
        damage(bytes);
        test::writeBytes(path, bytes);
    };
}

void cutFileAtHalf(Bytes& bytes) {
    bytes.resize(bytes.size() / 2);
}

void cutByOneByte(Bytes& bytes) {
    bytes.pop_back();
}

enum class Verdict {
    Whole,   // loads as an effect, plays as music, with no line
    Cut,     // lost samples or a header: refused as an effect, told by music
    Refused, // neither reader takes it, each saying so in one line
};

// What the effect of a whole file holds.
enum class Samples {
    Tone,      // the noisy tone as written, sample for sample
    NearTone,  // the noisy tone through a lossy coder
    Reference, // what libsndfile decodes of the file, but for its rounding of an MP3's samples
    Counted,   // only as many frames as the row says, with sound to the end
    Thrice,    // the tone through a coder three times over, with sound to the end
};

struct SoundFile {
    std::string name;
    Maker make;
    Verdict verdict;
    Samples samples = Samples::Tone;
    int wholeFrames = kFrames; // of a whole file; 0 where only decoding tells (an MP3's own delay)
    int rate = test::kRate;
    int channels = kToneChannels;
    bool musicPlays = true; // a cut file that lost a header may leave nothing to play
    std::string refusal;    // what the line of a refused file says
};

constexpr int kAiff = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
constexpr int kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
constexpr int kVorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int kRf64 = SF_FORMAT_RF64 | SF_FORMAT_PCM_16;
constexpr int kCaf = SF_FORMAT_CAF | SF_FORMAT_PCM_16;

std::vector<SoundFile> containerFiles() {
    const std::pair<const char*, int> containers[] = {
        {"ogg", kVorbis}, {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
        {"flac", kFlac},  {"24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"mp3", kMp3},
    };
    std::vector<SoundFile> files;
    for (const auto& [extension, format] : containers) {
        const Samples samples =
            format == kVorbis ? Samples::NearTone : (format == kMp3 ? Samples::Reference : Samples::Tone);
        files.push_back({.name = std::string("whole.") + extension,
                         .make = written(format),
                         .verdict = Verdict::Whole,
                         .samples = samples});
        files.push_back({.name = std::string("cut.") + extension,
                         .make = damaged(written(format), cutFileAtHalf),
                         .verdict = Verdict::Cut});
    }
    return files;
}

// Files whose end or length a reader could miss.
std::vector<SoundFile> lengthFiles() {
    return {
        // An MP3's length without a Xing tag is an estimate: the sound is every frame that decodes.
        {.name = "estimated-length.mp3",
         .make = writeMp3WithoutXingTag,
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 0},
        // Three files with LAME's tag, back to back, as `cat` makes them: the first one's tag counts
        // only its own frames. Each file is as long as it is alone: its tag's frame is no sound, and
        // its encoder's delay and padding are trimmed. (Their middle, where music seeks to, is inside
        // the second.)
        {.name = "back-to-back.mp3",
         .make = damaged(written(kMp3), backToBack(3)),
         .verdict = Verdict::Whole,
         .samples = Samples::Thrice,
         .wholeFrames = 3 * kFrames},
        // Each with its ID3 tags: version 2 before, version 1 after.
        {.name = "back-to-back-tagged.mp3",
         .make = damaged(written(kMp3),
                         withTags({test::appendId3v1Tag, prepended(id3v2Tag(3, false)), backToBack(2)})),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 2 * kFrames},
        // lame's VBR without its tag, from a quiet start: libsndfile estimates 13,812 frames of its
        // 21 frames of 1152.
        {.name = "lame-vbr-untagged.mp3",
         .make = copied("lame-vbr-untagged.mp3"),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 21 * 1152,
         .channels = 1},
        // Two streams one after the other, as `cat` and stream recorders make them.
        {.name = "oggenc-chain.ogg",
         .make = copied("oggenc-chain.ogg"),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 2 * 5512,
         .rate = 22050,
         .channels = 1},
        {.name = "cut.oggenc-chain.ogg",
         .make = damaged(copied("oggenc-chain.ogg"), cutBy(100)),
         .verdict = Verdict::Cut,
         .rate = 22050,
         .channels = 1},
        {.name = "opusenc-chain.opus",
         .make = copied("opusenc-chain.opus"),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 2 * 11999,
         .rate = 48000,
         .channels = 1},
        {.name = "cut.opusenc-chain.opus",
         .make = damaged(copied("opusenc-chain.opus"), cutBy(100)),
         .verdict = Verdict::Cut,
         .rate = 48000,
         .channels = 1},
        // libvorbisfile would walk so many links by recursion, and keep every link's set-up.
        {.name = "chain-of-1001-links.ogg",
         .make = damaged(shortLink(kVorbis), chainedCopies(1001)),
         .verdict = Verdict::Refused,
         .refusal = "a chain of more than 1000 Ogg streams"},
        {.name = "chain-of-1002-links.opus",
         .make = damaged(copied("opusenc-chain.opus"), chainedCopies(501)),
         .verdict = Verdict::Refused,
         .refusal = "a chain of more than 1000 Ogg streams"},
        // Each page that begins or ends one of so many streams would cost a look through them all.
        {.name = "40000-streams-begun-together.ogg",
         .make = damaged(shortLink(kVorbis), streamsBegunTogether(40000)),
         .verdict = Verdict::Refused,
         .refusal = "an Ogg file of several streams played together"},
        // The two links of oggenc-chain.ogg played together, their pages interleaved.
        {.name = "oggenc-multiplexed.ogg",
         .make = copied("oggenc-multiplexed.ogg"),
         .verdict = Verdict::Refused,
         .refusal = "an Ogg file of several streams played together"},
        // Each library reads its own codec only.
        {.name = "vorbis-then-opus.ogg",
         .make = damaged(written(kVorbis), followedBy("opusenc-chain.opus")),
         .verdict = Verdict::Refused,
         .refusal = "a chain of Ogg streams of different codecs"},
        {.name = "opus-then-vorbis.opus",
         .make = damaged(copied("opusenc-chain.opus"), followedBy("oggenc-chain.ogg")),
         .verdict = Verdict::Refused,
         .refusal = "a chain of Ogg streams of different codecs"},
        {.name = "oggenc-chain-mono-then-stereo.ogg",
         .make = copied("oggenc-chain-mono-then-stereo.ogg"),
         .verdict = Verdict::Refused,
         .refusal = "link 2 differs from the first: 2 channels at 22050 Hz, not 1 at 22050 Hz"},
        {.name = "opusenc-chain-mono-then-stereo.opus",
         .make = copied("opusenc-chain-mono-then-stereo.opus"),
         .verdict = Verdict::Refused,
         .refusal = "link 2 differs from the first: 2 channels at 48000 Hz, not 1 at 48000 Hz"},
        // Total samples 0: unknown, as a FLAC written to a pipe says.
        {.name = "unknown-length.flac",
         .make = damaged(written(kFlac), [](Bytes& bytes) { test::setFlacTotalSamples(bytes, 0); }),
         .verdict = Verdict::Whole},
        // Damaged in its first frame: nothing decodes from the start, where play begins, though its
        // end decodes.
        {.name = "damaged-first-frame.flac",
         .make = damaged(written(kFlac), damageFirstFlacFrame),
         .verdict = Verdict::Cut,
         .musicPlays = false},
        {.name = "comm-after-samples.aiff",
         .make = damaged(written(kAiff), moveCommAfterSamples),
         .verdict = Verdict::Whole},
        // Without all of COMM libsndfile reads the rate as 1 Hz.
        {.name = "comm-after-samples-cut-by-one.aiff",
         .make = damaged(written(kAiff),
                         [](Bytes& bytes) {
                             moveCommAfterSamples(bytes);
                             cutByOneByte(bytes);
                         }),
         .verdict = Verdict::Cut,
         .musicPlays = false},
        {.name = "cut-by-one.caf", .make = damaged(written(kCaf), cutByOneByte), .verdict = Verdict::Cut},
        {.name = "cut-by-one.alac.caf",
         .make = damaged(written(SF_FORMAT_CAF | SF_FORMAT_ALAC_16), cutByOneByte),
         .verdict = Verdict::Cut},
        {.name = "cut-at-last-page.ogg",
         .make = damaged(written(kVorbis), [](Bytes& bytes) { bytes.resize(lastOggPageStart(bytes)); }),
         .verdict = Verdict::Cut},
        {.name = "cut-in-setup-header.ogg",
         .make = damaged(written(kVorbis), cutInsideVorbisSetupPage),
         .verdict = Verdict::Cut,
         .musicPlays = false},
        // More than a window of pages follows the one across 64 KiB.
        {.name = "page-header-before-64-kib.chain.ogg",
         .make = damaged(written(kVorbis), withTags({lastOggPageAcross64KiB, chainedCopies(2)})),
         .verdict = Verdict::Whole,
         .samples = Samples::NearTone,
         .wholeFrames = 2 * kFrames},
        {.name = "cut-page-after-the-end.ogg",
         .make = damaged(written(kVorbis), appendCutPage),
         .verdict = Verdict::Cut},
        // Cut inside their headers, with no samples left to play.
        {.name = "cut-in-header.w64",
         .make = damaged(written(SF_FORMAT_W64 | SF_FORMAT_PCM_16), keptTo(30)),
         .verdict = Verdict::Cut,
         .musicPlays = false},
        // libsndfile opens this one as a sound of no frames.
        {.name = "cut-in-data-header.w64",
         .make = damaged(written(SF_FORMAT_W64 | SF_FORMAT_PCM_16), keptTo(96)),
         .verdict = Verdict::Cut,
         .musicPlays = false},
        {.name = "cut-in-header.voc",
         .make = damaged(written(SF_FORMAT_VOC | SF_FORMAT_PCM_16), keptTo(24)),
         .verdict = Verdict::Cut,
         .musicPlays = false},
        {.name = "cut-after-header.voc",
         .make = damaged(written(SF_FORMAT_VOC | SF_FORMAT_PCM_16), keptTo(26)),
         .verdict = Verdict::Cut,
         .musicPlays = false},
        {.name = "cut-in-header.au",
         .make = damaged(written(SF_FORMAT_AU | SF_FORMAT_PCM_16), keptTo(16)),
         .verdict = Verdict::Cut,
         .musicPlays = false},
        {.name = "cut-in-trailing-list-header.wav",
         .make = damaged(written(kWav), cutInsideTrailingListHeader),
         .verdict = Verdict::Cut},
        // GSM 6.10 decodes only from its start: music reaches a later point by reading up to it.
        {.name = "gsm.w64",
         .make = written(SF_FORMAT_W64 | SF_FORMAT_GSM610, 1),
         .verdict = Verdict::Whole,
         .samples = Samples::Reference,
         .wholeFrames = 0,
         .channels = 1},
        {.name = "cut.gsm.w64",
         .make = damaged(written(SF_FORMAT_W64 | SF_FORMAT_GSM610, 1), cutFileAtHalf),
         .verdict = Verdict::Cut,
         .channels = 1},
    };
}

// sox's VOCs, whose 16-bit blocks state 8 bytes short.
std::vector<SoundFile> vocFiles() {
    return {
        {.name = "sox.voc", .make = writeSoxVoc, .verdict = Verdict::Whole},
        {.name = "cut.sox.voc", .make = damaged(writeSoxVoc, cutFileAtHalf), .verdict = Verdict::Cut},
        // Its last samples, 1 and 2, read as a sound block of 512 bytes where the stated size ends.
        {.name = "sox-quiet-ending.voc",
         .make = copied("sox-quiet-ending.voc"),
         .verdict = Verdict::Whole,
         .samples = Samples::Reference,
         .wholeFrames = 800,
         .rate = 8000,
         .channels = 1},
        {.name = "cut.sox-quiet-ending.voc",
         .make = damaged(copied("sox-quiet-ending.voc"), cutBy(4)),
         .verdict = Verdict::Cut,
         .rate = 8000,
         .channels = 1},
    };
}

// Samples whose last 128 bytes begin "TAG": within what the container states as its own (its form's
// size, an RF64's in "ds64", a CAF's chunk sizes), no tag.
SoundFile tagInSamples(const char* extension, int format) {
    return {.name = std::string("tag-in-samples.") + extension,
            .make = damaged(written(format), samplesEndingInTag),
            .verdict = Verdict::Whole,
            .samples = Samples::Reference};
}

// Tags other programs put around any file, pads of any value, sizes of a pipe; and what libsndfile
// finds only by a file's name.
std::vector<SoundFile> taggedFiles() {
    const Damage id3v1 = test::appendId3v1Tag;
    return {
        {.name = "id3v2-before.wav",
         .make = damaged(written(kWav), prepended(id3v2Tag(3, false))),
         .verdict = Verdict::Whole},
        {.name = "cut.id3v2-before.aiff",
         .make = damaged(written(kAiff), withTags({cutBy(100), prepended(id3v2Tag(3, false))})),
         .verdict = Verdict::Cut},
        {.name = "id3v1-after-riff-size-0.wav",
         .make = damaged(written(kWav), withTags({formSize(0, false), id3v1})),
         .verdict = Verdict::Whole},
        {.name = "id3v1-after-form-size-all-ones.aiff",
         .make = damaged(written(kAiff), withTags({formSize(0xFFFFFFFFu, true), id3v1})),
         .verdict = Verdict::Whole},
        {.name = "id3v1-after.ogg",
         .make = damaged(written(kVorbis), id3v1),
         .verdict = Verdict::Whole,
         .samples = Samples::NearTone},
        {.name = "cut.id3v1-after.ogg",
         .make = damaged(written(kVorbis), withTags({cutBy(2000), id3v1})),
         .verdict = Verdict::Cut},
        tagInSamples("wav", kWav),
        tagInSamples("aiff", kAiff),
        tagInSamples("rf64", kRf64),
        tagInSamples("caf", kCaf),
        {.name = "id3v1-after.rf64", .make = damaged(written(kRf64), id3v1), .verdict = Verdict::Whole},
        {.name = "id3v1-after.caf", .make = damaged(written(kCaf), id3v1), .verdict = Verdict::Whole},
        // A pad byte that reads as a letter: skipped only when zero, it starts a chunk's name.
        {.name = "odd-chunk-padded-with-a-letter.wav",
         .make = damaged(written(kWav), oddChunkPaddedWith('x')),
         .verdict = Verdict::Whole},
        {.name = "odd-chunk-padded-with-ff.wav",
         .make = damaged(written(kWav), oddChunkPaddedWith(0xFF)),
         .verdict = Verdict::Whole},
        // ffmpeg's W64 written to a pipe: every size 0x7FFFFFFFFFFFFFFF, "to the end of the file".
        {.name = "ffmpeg-pipe.w64",
         .make = copied("ffmpeg-pipe.w64"),
         .verdict = Verdict::Whole,
         .samples = Samples::Reference,
         .wholeFrames = 800,
         .rate = 8000,
         .channels = 1},
        {.name = "zero-bytes-before.mp3",
         .make = damaged(written(kMp3), prepended(Bytes(500, 0))),
         .verdict = Verdict::Whole,
         .samples = Samples::Reference},
        // (Named otherwise than .wav, which the effects' WAV reader takes: linear PCM only.)
        {.name = "ffmpeg-mp3-in-riff.wave",
         .make = damaged(written(kMp3), inWave),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 0},
        {.name = "mpeg-tag-after-a-list-in-riff.wave",
         .make = damaged(written(kMp3), inWaveOfMpegTagAfterList),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 0},
        {.name = "cut.ffmpeg-mp3-in-riff.wave",
         .make = damaged(written(kMp3), withTags({inWave, cutFileAtHalf})),
         .verdict = Verdict::Cut},
        // Bytes of any value before the first frame, as a broken download or another program leaves.
        {.name = "other-bytes-before.mp3",
         .make = damaged(written(kMp3), prepended(Bytes(500, 'x'))),
         .verdict = Verdict::Whole,
         .samples = Samples::Reference},
        // A sync pattern no frame starts at: the stream is judged where its decoder resyncs to it.
        {.name = "ff-before.lame-vbr-untagged.mp3",
         .make = damaged(copied("lame-vbr-untagged.mp3"), prepended({0xFF})),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 21 * 1152,
         .channels = 1},
        {.name = "id3v2-padded-with-ff.lame-vbr-untagged.mp3",
         .make = damaged(copied("lame-vbr-untagged.mp3"),
                         withTags({prepended({0xFF, 0xFF, 0xFF}), prepended(id3v2Tag(3, false))})),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 21 * 1152,
         .channels = 1},
        {.name = "junk-ff-e0-before.lame-vbr-untagged.mp3",
         .make = damaged(copied("lame-vbr-untagged.mp3"), prepended({0xFF, 0xE0, 'j', 'u', 'n', 'k'})),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 21 * 1152,
         .channels = 1},
        // Samples that hold two runs read as MPEG frame headers, 417 bytes apart, in a WAV of a
        // coding libsndfile does not know: no MPEG stream is searched for in a container's samples.
        {.name = "unknown-coding-frame-headers-in-samples.wave",
         .make = damaged(written(kWav), samplesLikeMpegFrames),
         .verdict = Verdict::Refused,
         .refusal = "not a sound file the engine reads"},
        {.name = "cut.zero-bytes-before.mp3",
         .make = damaged(written(kMp3), withTags({cutFileAtHalf, prepended(Bytes(500, 0))})),
         .verdict = Verdict::Cut},
        // libsndfile would take it for MPEG audio and hand it to a libmpg123 that writes notes.
        {.name = "mpeg-frame-then-zeros.mp3",
         .make = damaged(written(kMp3), [](Bytes& bytes) { std::fill(bytes.begin() + 4, bytes.end(), 0); }),
         .verdict = Verdict::Refused,
         .refusal = "an MPEG audio stream that cannot be decoded"},
        {.name = "id3v24-with-footer.mp3",
         .make = damaged(written(kMp3), prepended(id3v2Tag(4, true))),
         .verdict = Verdict::Whole,
         .samples = Samples::Reference},
        {.name = "two-id3v2-tags.flac",
         .make = damaged(written(kFlac),
                         withTags({prepended(id3v2Tag(3, false)), prepended(id3v2Tag(4, false))})),
         .verdict = Verdict::Whole},
        {.name = "cut.two-id3v2-tags.flac",
         .make = damaged(written(kFlac), withTags({cutFileAtHalf, prepended(id3v2Tag(3, false)),
                                                   prepended(id3v2Tag(4, false))})),
         .verdict = Verdict::Cut},
    };
}

// Files other readers read whole that were once read short and judged whole, with the frames they
// hold as ffmpeg and mpg123 count them.
std::vector<SoundFile> filesOnceReadShort() {
    return {
        // A second of Vorbis concatenated with itself: both links under one serial number.
        {.name = "vorbis-same-serial-chain.ogg",
         .make = copied("vorbis-same-serial-chain.ogg"),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 2 * kFrames},
        // The same second encoded twice, each under a serial of its own.
        {.name = "vorbis-two-serials-chain.ogg",
         .make = copied("vorbis-two-serials-chain.ogg"),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 2 * kFrames},
        {.name = "oggenc-chain-twice.ogg",
         .make = damaged(copied("oggenc-chain.ogg"), backToBack(2)),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 4 * 5512,
         .rate = 22050,
         .channels = 1},
        {.name = "opusenc-chain-under-one-serial.opus",
         .make = damaged(copied("opusenc-chain.opus"), oneSerial),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 2 * 11999,
         .rate = 48000,
         .channels = 1},
        // A second of `lame -V 2` whose Info tag counts twice its own bytes, then the same file intact.
        {.name = "lame-info-bytes-past-next-file.mp3",
         .make = copied("lame-info-bytes-past-next-file.mp3"),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 2 * kFrames},
        // A file without an Info tag (`lame -t`, 54,144 frames alone), then a tagged one (52,920).
        {.name = "lame-untagged-then-tagged.mp3",
         .make = copied("lame-untagged-then-tagged.mp3"),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 54144 + 52920},
        {.name = "lame-untagged-twice-with-id3v1-tags-then-tagged.mp3",
         .make = damaged(copied("lame-untagged-then-tagged.mp3"), untaggedRunWithId3v1Tags),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 2 * 54144 + 52920},
        // That tagged file with its Info tag's count of bytes halved, then the same file intact.
        {.name = "lame-info-bytes-half-then-whole.mp3",
         .make = copied("lame-info-bytes-half-then-whole.mp3"),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 2 * 52920},
        {.name = "ten-back-to-back-each-counting-the-rest.mp3",
         .make = damaged(written(kMp3), backToBackEachCountingTheRest(10)),
         .verdict = Verdict::Whole,
         .samples = Samples::Counted,
         .wholeFrames = 10 * kFrames},
        {.name = "unknown-size.au",
         .make = damaged(written(SF_FORMAT_AU | SF_FORMAT_PCM_16), auSizeUnknown),
         .verdict = Verdict::Whole},
    };
}

// Kinds libsndfile knows whose lengths the engine does not judge: refused by name, whole or cut.
std::vector<SoundFile> unjudgedFiles() {
    const std::pair<const char*, int> kinds[] = {
        {"ircam", SF_FORMAT_IRCAM | SF_FORMAT_PCM_16}, {"nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16},
        {"avr", SF_FORMAT_AVR | SF_FORMAT_PCM_16},     {"mat4", SF_FORMAT_MAT4 | SF_FORMAT_PCM_16},
        {"mat5", SF_FORMAT_MAT5 | SF_FORMAT_PCM_16},   {"paf", SF_FORMAT_PAF | SF_FORMAT_PCM_16},
        {"pvf", SF_FORMAT_PVF | SF_FORMAT_PCM_16},     {"mpc2k", SF_FORMAT_MPC2K | SF_FORMAT_PCM_16},
        {"xi", SF_FORMAT_XI | SF_FORMAT_DPCM_16},
    };
    std::vector<SoundFile> files;
    for (const auto& [extension, format] : kinds) {
        const Maker make = written(format, format == (SF_FORMAT_XI | SF_FORMAT_DPCM_16) ? 1 : kToneChannels);
        const std::string refusal = "which the engine does not read";
        files.push_back({.name = std::string("whole.") + extension,
                         .make = make,
                         .verdict = Verdict::Refused,
                         .refusal = refusal});
        files.push_back({.name = std::string("cut.") + extension,
                         .make = damaged(make, cutFileAtHalf),
                         .verdict = Verdict::Refused,
                         .refusal = refusal});
    }
    return files;
}

std::vector<SoundFile> soundFiles() {
    std::vector<SoundFile> files;
    for (std::vector<SoundFile> group : {containerFiles(), lengthFiles(), vocFiles(), taggedFiles(),
                                         filesOnceReadShort(), unjudgedFiles()}) {
        files.insert(files.end(), group.begin(), group.end());
    }
    return files;
}

void PrintTo(const SoundFile& file, std::ostream* out) {
    *out << file.name;
}

std::string testName(const ::testing::TestParamInfo<SoundFile>& info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char letter) { return letter == '.' || letter == '-'; }, '_');
    return name;
}

// The samples of an effect, as 16-bit values.
std::vector<short> samplesOf(const KAAudioData& data) {
    std::vector<short> samples(data.bytes.size() / sizeof(short));
    std::memcpy(samples.data(), data.bytes.data(), samples.size() * sizeof(short));
    return samples;
}

double rootMeanSquare(const std::vector<short>& samples, size_t first, size_t last) {
    double sum = 0.0;
    for (size_t index = first; index < last; ++index) {
        sum += static_cast<double>(samples[index]) * samples[index];
    }
    return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0.0;
}

// How far the samples stray from the tone, as a share of the tone's strength.
double strayFromTone(const std::vector<short>& samples, const std::vector<short>& tone) {
    std::vector<short> difference(tone.size());
    for (size_t index = 0; index < tone.size(); ++index) {
        difference[index] = static_cast<short>((samples[index] - tone[index]) / 2);
    }
    return 2.0 * rootMeanSquare(difference, 0, tone.size()) / rootMeanSquare(tone, 0, tone.size());
}

// The largest difference from libsndfile's samples. Its MP3 decoder rounds differently, and wraps
// round where a sample clips.
int largestDifference(const std::vector<short>& samples, const std::vector<short>& reference) {
    if (samples.size() != reference.size()) {
        return std::numeric_limits<int>::max();
    }
    int largest = 0;
    for (size_t index = 0; index < samples.size(); ++index) {
        const bool clipped = samples[index] == std::numeric_limits<short>::max() ||
                             samples[index] == std::numeric_limits<short>::min();
        largest = clipped ? largest : std::max(largest, std::abs(samples[index] - reference[index]));
    }
    return largest;
}

bool decodedByLibsndfile(const std::string& name) {
    return !name.ends_with(".ogg") && !name.ends_with(".opus") && name.find("mp3") == std::string::npos;
}

class SoundFileFormatsTest : public ::testing::TestWithParam<SoundFile> {
protected:
    void SetUp() override {
        _device = OpenALDevice::openLoopback();
        ASSERT_NE(_device, nullptr);
        _device->makeCurrent();
    }

    std::string make() {
        const std::string path = _assets.path("music/" + GetParam().name);
        GetParam().make(path);
        return path;
    }

    bool musicRefused() const {
        return GetParam().verdict == Verdict::Refused ||
               (GetParam().verdict == Verdict::Cut && !GetParam().musicPlays);
    }

    test::AudioAssets _assets;
    std::unique_ptr<OpenALDevice> _device;
};

// A whole file loads as every sample it holds; a cut or refused one is refused in one line.
TEST_P(SoundFileFormatsTest, EffectsLoadWholeFilesAndRefuseCutOnes) {
    const SoundFile& file = GetParam();
    const std::string path = make();
    test::LogCapture capture;
    test::StderrCapture stderrCapture;
    const std::optional<KAAudioData> data = KAGetOpenALAudioData(path);
    // The game's log is its own: no decoder writes to stderr.
    EXPECT_EQ(stderrCapture.text(), "");
    if (file.verdict != Verdict::Whole) {
        EXPECT_FALSE(data);
        EXPECT_EQ(capture.count(path), 1);
        EXPECT_EQ(capture.count(file.verdict == Verdict::Cut ? "truncated" : file.refusal), 1);
        return;
    }
    ASSERT_TRUE(data);
    EXPECT_EQ(capture.lines().size(), 0u);
    EXPECT_EQ(data->format, file.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    EXPECT_EQ(data->frequency, file.rate);
    const std::vector<short> samples = samplesOf(*data);
    if (file.wholeFrames > 0) {
        ASSERT_EQ(samples.size(), static_cast<size_t>(file.wholeFrames) * file.channels);
    }
    switch (file.samples) {
    case Samples::Tone:
        EXPECT_EQ(samples, noisyTone(0, file.channels));
        break;
    case Samples::NearTone:
        EXPECT_LT(strayFromTone(samples, noisyTone(0, file.channels)), 0.3);
        break;
    case Samples::Reference:
        EXPECT_LE(largestDifference(samples, decodeAll(path)), 1);
        break;
    case Samples::Counted:
        EXPECT_GT(rootMeanSquare(samples, samples.size() * 9 / 10, samples.size()), 1000.0);
        break;
    case Samples::Thrice:
        EXPECT_GE(samples.size(), size_t{3} * kFrames * file.channels);
        EXPECT_GT(rootMeanSquare(samples, samples.size() * 9 / 10, samples.size()), 1000.0);
        break;
    }
}

// A whole file plays for as long as its effect lasts and logs nothing; a cut one plays for what
// really decodes of it, and says so in one line; a file music cannot play is refused in one line.
TEST_P(SoundFileFormatsTest, MusicLastsAsLongAsWhatTheFileHolds) {
    const SoundFile& file = GetParam();
    const std::string path = make();
    test::LogCapture capture;
    KAStreamingPlayer player(path, _device.get());
    ASSERT_TRUE(test::settled(&player));
    EXPECT_EQ(capture.count(path), file.verdict == Verdict::Whole ? 0 : 1);
    if (musicRefused()) {
        EXPECT_FALSE(player.isOpen());
        if (file.verdict == Verdict::Refused) {
            EXPECT_EQ(capture.count(file.refusal), 1);
        }
        return;
    }
    ASSERT_TRUE(player.isOpen());
    if (file.verdict == Verdict::Whole) {
        const std::optional<KAAudioData> effect = KAGetOpenALAudioData(path);
        ASSERT_TRUE(effect);
        const auto frames = static_cast<double>(effect->bytes.size() / sizeof(short) / file.channels);
        EXPECT_DOUBLE_EQ(player.duration(), frames / file.rate);
    } else if (decodedByLibsndfile(file.name)) {
        const auto heldFrames = static_cast<double>(decodeAll(path).size() / file.channels);
        EXPECT_DOUBLE_EQ(player.duration(), heldFrames / file.rate);
    } else {
        EXPECT_GT(player.duration(), 0.0);
        EXPECT_LE(player.duration(), static_cast<double>(kFrames) / test::kRate);
    }
    // Past a quiet start and an encoder's delay.
    constexpr int kHeard = 16384;
    ASSERT_TRUE(player.play());
    const std::vector<float> samples = _device->render(kHeard);
    EXPECT_GT(test::rms(samples, kToneChannels, 0, kHeard), test::kEnergyFloor);
}

// Music set to the middle of a file plays from there, whether or not its decoder can seek in place.
TEST_P(SoundFileFormatsTest, MusicPlaysOnFromAPointItSeeksTo) {
    if (musicRefused()) {
        GTEST_SKIP() << "music does not play it";
    }
    const std::string path = make();
    KAStreamingPlayer player(path, _device.get());
    ASSERT_TRUE(test::settled(&player));
    ASSERT_TRUE(player.isOpen());
    const double duration = player.duration();
    player.setCurrentTime(duration / 2);
    EXPECT_NEAR(player.currentTime(), duration / 2, 0.01);
    ASSERT_TRUE(test::settled(&player));
    ASSERT_TRUE(player.play());
    const std::vector<float> samples = _device->render(2048);
    EXPECT_GT(test::rms(samples, kToneChannels, 0, 2048), test::kEnergyFloor);
    EXPECT_NEAR(player.currentTime(), duration / 2, 0.1);
    EXPECT_DOUBLE_EQ(player.duration(), duration);
}

INSTANTIATE_TEST_SUITE_P(WholeAndCut, SoundFileFormatsTest, ::testing::ValuesIn(soundFiles()), testName);

// ---- sox's VOCs over every value of the bytes where their stated size ends ----

// The last 8 bytes of samples, where the stated size of sox's block ends, read as a block: its type
// takes every value, its size that of quiet samples (1, 2, 1).
std::vector<short> quietEnding(int lastType) {
    std::vector<short> samples(400, 3000);
    const short ending[] = {static_cast<short>(lastType), 1, 2, 1};
    std::copy(std::begin(ending), std::end(ending), samples.end() - 4);
    return samples;
}

TEST(SoxVocTest, AWholeVocLoadsWhateverItsLastSamplesAreAndOneCutInsideItsBlockIsTold) {
    test::AudioAssets assets;
    for (int type = 0; type < 256; ++type) {
        SCOPED_TRACE(type);
        // A file of the game's own that cannot be used is named once, so each ending has a file.
        const std::string path = assets.path("sfx/sox" + std::to_string(type) + ".voc");
        const std::vector<short> samples = quietEnding(type);
        const Bytes whole = soxVoc(samples, 1);
        test::writeBytes(path, whole);
        test::LogCapture capture;
        const std::optional<KAAudioData> data = KAGetOpenALAudioData(path);
        ASSERT_TRUE(data);
        EXPECT_EQ(samplesOf(*data), samples);
        test::writeBytes(path, Bytes(whole.begin(), whole.end() - 4));
        EXPECT_FALSE(KAGetOpenALAudioData(path));
        EXPECT_EQ(capture.count("truncated"), 1);
    }
}

} // namespace
} // namespace kovra
