// Renders every sound the game names and hands the encoded files to the writer.
#include "tools/assetgen/SoundAssets.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/MusicTracks.h"
#include "tools/assetgen/SoundEffects.h"
#include "tools/assetgen/SoundFileWriter.h"

#include "engine/core/Log.h"

#include <optional>
#include <string>
#include <vector>

namespace kovra::assetgen {
namespace {

// Turns an optional encoding into a write: an empty optional counts as failure, and writeBytes is
// then never called.
bool write(AssetWriter& writer, const std::string& path,
           const std::optional<std::vector<unsigned char>>& bytes) {
    return bytes && writer.writeBytes(path, *bytes);
}

bool writeEffect(AssetWriter& writer, std::string_view name) {
    const std::string path = "sfx/" + std::string(name) + ".caf";
    const Samples samples = renderSoundEffect(name);
    // renderSoundEffect gives back empty samples when the name has no recipe in its table, so
    // empty means "unknown name" here, logged with the target path.
    if (samples.empty()) {
        log("Sound %s has no recipe", path.c_str());
        return false;
    }
    return write(writer, path, encodeCaf(samples, path));
}

bool writeMusic(AssetWriter& writer, std::string_view name) {
    const std::string path = "music/" + std::string(name) + ".aifc";
    const StereoSamples samples = renderMusicTrack(name);
    // Only the left channel is checked: an empty left channel is taken to mean the track has no
    // score.
    if (samples.left.empty()) {
        log("Music %s has no score", path.c_str());
        return false;
    }
    return write(writer, path, encodeAiffC(samples, path));
}

} // namespace

bool writeSoundAssets(AssetWriter& writer) {
    bool written = true;
    for (std::string_view name : soundEffectNames()) {
        // The call comes before "&& written" so that every file is still attempted after a
        // failure; with the operands swapped, short-circuiting would skip every later sound once
        // one failed.
        written = writeEffect(writer, name) && written;
    }
    for (std::string_view name : kMusicNames) {
        written = writeMusic(writer, name) && written;
    }
    return written;
}

} // namespace kovra::assetgen
