// The asset generator's program: writes the whole asset tree into the folder it is given and, on
// request, contact sheets of what it wrote.
#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/AssetWriter.h"
#include "tools/assetgen/ButtonSkeletons.h"
#include "tools/assetgen/ContactSheet.h"
#include "tools/assetgen/EnemySkeletons.h"
#include "tools/assetgen/FigureSkeletons.h"
#include "tools/assetgen/FontAssets.h"
#include "tools/assetgen/IndicatorSkeletons.h"
#include "tools/assetgen/OutfitArt.h"
#include "tools/assetgen/ParticleAssets.h"
#include "tools/assetgen/SoundAssets.h"
#include "tools/assetgen/SpriteSheetWriter.h"
#include "tools/assetgen/UiArt.h"

#include "engine/core/Log.h"

#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace kovra::assetgen;

bool writeEmptyFolders(AssetWriter& writer) {
    bool made = true;
    for (std::string_view folder : kEmptyFolders) {
        made = writer.makeFolder(std::string(folder)) && made;
    }
    return made;
}

// The one sprite sheet of the game's frames.
bool writeSheet(AssetWriter& writer) {
    RegionSet sheet;
    addUiFrames(sheet);
    addOutfitIcons(sheet);
    return writeSpriteSheet(writer, sheet, std::string(kSpriteSheetName));
}

// Every skeleton file, then the one atlas that holds the regions of all of them.
bool writeSkeletons(AssetWriter& writer) {
    RegionSet atlas;
    bool written = writeFigureSkeletons(writer, atlas);
    written = writeEnemySkeletons(writer, atlas) && written;
    written = writeButtonSkeletons(writer, atlas) && written;
    written = writeIndicatorSkeletons(writer, atlas) && written;
    return written && writeSkeletonAtlas(writer, atlas, std::string(kSkeletonAtlasName));
}

// Independent parts of the tree, run side by side; each is sequential inside, so the bytes do
// not depend on the scheduling.
using Job = std::function<bool(AssetWriter&)>;

std::vector<Job> jobs() {
    return {
        writeEmptyFolders, writeFontAssets, writeParticleAssets, writeSheet,
        writeUiImages,     writeSkeletons,  writeSoundAssets,
    };
}

bool writeTree(AssetWriter& writer) {
    std::vector<std::future<bool>> running;
    for (const Job& job : jobs()) {
        running.push_back(std::async(std::launch::async, job, std::ref(writer)));
    }
    bool written = true;
    for (std::future<bool>& result : running) {
        written = result.get() && written;
    }
    return written && !writer.failed();
}

} // namespace

int main(int argc, char** argv) {
    const bool contactSheet = argc == 4 && std::string(argv[2]) == "--contact-sheet";
    if (argc != 2 && !contactSheet) {
        kovra::log("usage: assetgen OUTPUT_FOLDER [--contact-sheet FILE.png]");
        return 2;
    }
    AssetWriter writer(argv[1]);
    // The list comes last: a tree written in part keeps a list that does not match it.
    if (!writeTree(writer) || !writer.writeManifest()) {
        return 1;
    }
    if (contactSheet && !writeContactSheet(writer.root(), argv[3])) {
        return 1;
    }
    return 0;
}
