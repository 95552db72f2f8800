// The first screen's art decoded ahead of start-up, and its track found ahead.
#include "game/shell/FirstScreenAssets.h"

#include "engine/core/EventListenerCustom.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "game/shell/ResolutionChoice.h"
#include "game/shell/StartupAssets.h"

#include <memory>
#include <vector>

using namespace kovra;

namespace {

// The name's full path once start-up has set the search paths for the frame; empty when missing.
std::string fullPathAhead(std::string_view name, float frameWidth, float frameHeight) {
    const FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        return std::string();
    }
    std::string path = files->fullPathInSearchPaths(
        std::string(name), searchPathsFor(chooseResolution(frameWidth, frameHeight)));
    return files->isAbsolutePath(path) ? path : std::string();
}

// The first frame has taken what it shows; anything left was decoded for a frame of another size
// than the one announced, and is dropped then rather than held for the whole run.
void forgetUnusedAfterFirstFrame() {
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    auto listener = std::make_shared<EventListenerCustom*>(nullptr);
    *listener = events->addCustomEventListener(Director::EVENT_AFTER_DRAW, [events, listener](EventCustom*) {
        Director::getInstance()->getTextureCache()->forgetDecodesAhead();
        events->removeEventListener(*listener);
    });
}

} // namespace

void decodeFirstScreenArtAhead(float frameWidth, float frameHeight) {
    std::vector<std::string> found;
    for (const std::string_view image : kFirstScreenImages) {
        // A missing image is left to its first user, which logs it.
        if (std::string path = fullPathAhead(image, frameWidth, frameHeight); !path.empty()) {
            found.push_back(std::move(path));
        }
    }
    Director::getInstance()->getTextureCache()->decodeAhead(found);
    forgetUnusedAfterFirstFrame();
}

std::string firstScreenTrackPath(float frameWidth, float frameHeight) {
    return fullPathAhead(std::string(kFirstScreenTrack) + std::string(kMusicExtension), frameWidth,
                         frameHeight);
}

std::vector<std::string> firstScreenFiles() {
    std::vector<std::string> names(kFirstScreenImages.begin(), kFirstScreenImages.end());
    names.insert(names.end(), kFirstScreenData.begin(), kFirstScreenData.end());
    names.emplace_back(kSkeletonAtlasFile);
    names.insert(names.end(), kPreloadedSkeletons.begin(), kPreloadedSkeletons.end());
    for (const std::string_view effect : kPreloadedEffects) {
        names.push_back(std::string(effect) + std::string(kEffectExtension));
    }
    names.push_back(std::string(kFirstScreenTrack) + std::string(kMusicExtension));
    return names;
}
