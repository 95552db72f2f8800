// The debug console's engine commands: each answers on the client's socket, and everything that reads
// or changes engine state runs on the main thread.
#include "engine/scene/ConsoleCommands.h"

#include "engine/core/Base64.h"
#include "engine/core/Console.h"
#include "engine/core/ConsoleArguments.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/HomeFile.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra {
namespace {

using console::mydprintf;

// The prompt is sent again after each full report.
constexpr const char* kPrompt = Console::kPrompt;
// The largest file "upload" writes, decoded.
constexpr std::size_t kMaxUploadSize = 4 * 1024 * 1024;
// Simulated touches count up from here, clear of the window system's finger ids and the mouse's.
constexpr intptr_t kFirstSimulatedTouchId = intptr_t{1} << 30;

// Sends a text followed by a zero byte, as the upload answers go out.
void sendWithTerminator(int fd, const char* text) {
    // Adding 1 to the length sends the terminating zero byte too.
    console::sendBytes(fd, text, std::strlen(text) + 1);
}

// ---- reports ----

int printSceneGraph(int fd, const Node* node, int level) {
    // Writes one dash per level of depth, so a grandchild of the scene follows "--".
    for (int i = 0; i < level; ++i) {
        mydprintf(fd, "-");
    }
    mydprintf(fd, " %s\n", node->getDescription().c_str());
    // Counts this node plus every node below it through ordinary children only; protected children
    // are neither printed nor counted.
    int total = 1;
    for (const Node* child : node->getChildren()) {
        total += printSceneGraph(fd, child, level + 1);
    }
    return total;
}

void printSceneGraphBoot(int fd) {
    mydprintf(fd, "\n");
    const Scene* scene = Director::getInstance()->getRunningScene();
    // With no running scene, the report shows 0 nodes.
    const int total = scene != nullptr ? printSceneGraph(fd, scene, 0) : 0;
    mydprintf(fd, "Total Nodes: %d\n", total);
    mydprintf(fd, "%s", kPrompt);
}

void printFileUtils(int fd) {
    FileUtils* files = FileUtils::getInstance();
    // Without a file layer, only this line and the prompt are sent.
    if (files == nullptr) {
        mydprintf(fd, "\nNo file layer.\n%s", kPrompt);
        return;
    }
    mydprintf(fd, "\nSearch Paths:\n");
    for (const std::string& path : files->getSearchPaths()) {
        mydprintf(fd, "%s\n", path.c_str());
    }
    mydprintf(fd, "\nResolution Order:\n");
    for (const std::string& folder : files->getSearchResolutionsOrder()) {
        mydprintf(fd, "%s\n", folder.c_str());
    }
    mydprintf(fd, "\nWriteble Path:\n");
    mydprintf(fd, "%s\n", files->getWritablePath().c_str());
    mydprintf(fd, "\nFull Path Cache:\n");
    // The entries are copied and sorted, so they print in order of name and then path, whatever
    // order the cache keeps them in.
    std::vector<std::pair<std::string, std::string>> cache(files->getFullPathCache().begin(),
                                                           files->getFullPathCache().end());
    std::sort(cache.begin(), cache.end());
    for (const auto& [name, path] : cache) {
        mydprintf(fd, "%s -> %s\n", name.c_str(), path.c_str());
    }
    mydprintf(fd, "%s", kPrompt);
}

void printWindow(int fd) {
    const Director* director = Director::getInstance();
    const GLView* view = director->getOpenGLView();
    if (view == nullptr) {
        // Without a view only this line goes out, with no prompt.
        mydprintf(fd, "No GL view.\n");
        return;
    }
    const Size points = director->getWinSize();
    const Size pixels = director->getWinSizeInPixels();
    const Size design = view->getDesignResolutionSize();
    const Rect visible = view->getVisibleRect();
    // Every size and coordinate is truncated to an int for printing.
    mydprintf(fd,
              "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
              "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
              static_cast<int>(points.width), static_cast<int>(points.height), static_cast<int>(pixels.width),
              static_cast<int>(pixels.height), static_cast<int>(design.width),
              static_cast<int>(design.height), static_cast<int>(view->getResolutionPolicy()),
              static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
              static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
}

// ---- simulated touches ----

void touchAt(void (GLView::*phase)(int, const intptr_t[], const float[], const float[]), intptr_t id,
             Vec2 point) {
    // Without a view the touch is dropped silently. Otherwise one touch is passed: a count of 1
    // and the addresses of the id, x and y.
    if (GLView* view = Director::getInstance()->getOpenGLView()) {
        (view->*phase)(1, &id, &point.x, &point.y);
    }
}

// A tap is a begin and an end at the same point with the same id and no move.
void simulateTap(intptr_t id, Vec2 point) {
    touchAt(&GLView::handleTouchesBegin, id, point);
    touchAt(&GLView::handleTouchesEnd, id, point);
}

void simulateSwipe(intptr_t id, Vec2 from, Vec2 to) {
    touchAt(&GLView::handleTouchesBegin, id, from);
    // swipeMoves supplies the in-between points, sent as moves between the begin at from and the
    // end at to.
    for (const Vec2& point : console::swipeMoves(from, to)) {
        touchAt(&GLView::handleTouchesMove, id, point);
    }
    touchAt(&GLView::handleTouchesEnd, id, to);
}

// ---- commands ----

Console::Command directorCommand(Console& console) {
    return {"director", "director commands, type -h or [director help] to list supported directives",
            [&console](int fd, const std::string& argument) {
                // Help is answered on the console's thread without touching the engine.
                if (argument == "help" || argument == "-h") {
                    mydprintf(fd,
                              "available director directives:\n"
                              "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce "
                              "CPU consumption\n"
                              "\tend, exit this app.\n"
                              "\tresume, resume all scheduled timers\n"
                              "\tstop, Stops the animation. Nothing will be drawn.\n"
                              "\tstart, Restart the animation again, Call this function only if "
                              "[director stop] was called earlier\n");
                    return;
                }
                // Maps each directive word to a Director member that takes no arguments.
                static const std::pair<const char*, void (Director::*)()> kDirectives[] = {
                    {"pause", &Director::pause},
                    {"resume", &Director::resume},
                    {"stop", &Director::stopAnimation},
                    {"start", &Director::startAnimation},
                    {"end", &Director::end},
                };
                for (const auto& [name, directive] : kDirectives) {
                    if (argument == name) {
                        // The member pointer is copied into the task, which runs later on the main
                        // thread. The client socket goes unused.
                        console.performInEngineThread(
                            fd, [call = directive](int) { (Director::getInstance()->*call)(); });
                        return;
                    }
                }
                // Any other argument, the empty one included, gets the usage line.
                mydprintf(fd, "usage: director pause | resume | stop | start | end | help\n");
            }};
}

Console::Command fileUtilsCommand(Console& console) {
    return {"fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
            [&console](int fd, const std::string& argument) {
                // "flush" purges the cache and an empty argument prints the report; anything else
                // is refused at once.
                if (argument == "flush") {
                    console.performInEngineThread(fd, [](int) {
                        if (FileUtils* files = FileUtils::getInstance()) {
                            files->purgeCachedEntries();
                        }
                    });
                } else if (argument.empty()) {
                    console.performInEngineThread(fd, printFileUtils);
                } else {
                    mydprintf(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                              argument.c_str());
                }
            }};
}

Console::Command fpsCommand(Console& console) {
    return {
        "fps", "Turn on / off the FPS. Args: [on | off] ", [&console](int fd, const std::string& argument) {
            // Only exactly "on" or "off" changes the display. Any other argument, the empty one
            // included, reports the current state.
            if (argument == "on" || argument == "off") {
                const bool show = argument == "on";
                console.performInEngineThread(
                    fd, [show](int) { Director::getInstance()->setDisplayStats(show); });
                return;
            }
            // The state is read on the main thread and sent to the client from there.
            console.performInEngineThread(fd, [](int client) {
                mydprintf(client, "FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
            });
        }};
}

const char* projectionName(Director::Projection projection) {
    switch (projection) {
    case Director::Projection::_2D:
        return "2d";
    case Director::Projection::_3D:
        return "3d";
    case Director::Projection::CUSTOM:
        return "custom";
    }
    // Reached only by a value outside the three named projections.
    return "unknown";
}

Console::Command projectionCommand(Console& console) {
    return {"projection", "Change or print the current projection. Args: [2d | 3d]",
            [&console](int fd, const std::string& argument) {
                if (argument.empty()) {
                    console.performInEngineThread(fd, [](int client) {
                        mydprintf(client, "Current projection: %s\n",
                                  projectionName(Director::getInstance()->getProjection()));
                    });
                } else if (argument == "2d" || argument == "3d") {
                    // The choice is made now and captured by value for the task.
                    const auto projection =
                        argument == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
                    console.performInEngineThread(
                        fd, [projection](int) { Director::getInstance()->setProjection(projection); });
                } else {
                    mydprintf(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n",
                              argument.c_str());
                }
            }};
}

Console::Command resolutionCommand(Console& console) {
    return {"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
            [&console](int fd, const std::string& argument) {
                if (argument.empty()) {
                    console.performInEngineThread(fd, printWindow);
                    return;
                }
                // Parsing happens on the console's thread, and a rejected argument never reaches
                // the engine.
                const auto request = console::parseResolutionArgument(argument);
                if (!request) {
                    mydprintf(fd,
                              "Unsupported argument: '%s'. Supported arguments: 'width height "
                              "resolution_policy' (positive integers, policy 0 to 4) or nothing\n",
                              argument.c_str());
                    return;
                }
                // The parsed request is copied into the task, because the task runs after this
                // handler returns.
                console.performInEngineThread(fd, [request = *request](int) {
                    if (GLView* view = Director::getInstance()->getOpenGLView()) {
                        view->setDesignResolutionSize(static_cast<float>(request.width),
                                                      static_cast<float>(request.height),
                                                      static_cast<ResolutionPolicy>(request.policy));
                    }
                });
            }};
}

Console::Command sceneGraphCommand(Console& console) {
    return {"scenegraph", "Print the scene graph", [&console](int fd, const std::string&) {
                // The argument is ignored.
                console.performInEngineThread(fd, printSceneGraphBoot);
            }};
}

Console::Command textureCommand(Console& console) {
    return {"texture", "Flush or print the TextureCache info. Args: [flush | ] ",
            [&console](int fd, const std::string& argument) {
                if (argument == "flush") {
                    console.performInEngineThread(fd, [](int) {
                        if (TextureCache* cache = Director::getInstance()->getTextureCache()) {
                            cache->removeAllTextures();
                        }
                    });
                } else if (argument.empty()) {
                    console.performInEngineThread(fd, [](int client) {
                        // Without a texture cache, only the prompt is sent.
                        const TextureCache* cache = Director::getInstance()->getTextureCache();
                        mydprintf(client, "%s",
                                  cache != nullptr ? cache->getCachedTextureInfo().c_str() : "");
                        mydprintf(client, "%s", kPrompt);
                    });
                } else {
                    mydprintf(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                              argument.c_str());
                }
            }};
}

Console::Command touchCommand(Console& console) {
    // Touched by the console's worker thread only.
    auto nextId = std::make_shared<intptr_t>(kFirstSimulatedTouchId);
    return {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
            [&console, nextId](int fd, const std::string& argument) {
                const console::TouchRequest request = console::parseTouchArgument(argument);
                switch (request.kind) {
                case console::TouchRequest::Kind::None:
                    mydprintf(fd, "usage: touch tap x y | swipe x1 y1 x2 y2 | help\n");
                    return;
                case console::TouchRequest::Kind::Help:
                    mydprintf(fd, "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n"
                                  "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n");
                    return;
                case console::TouchRequest::Kind::Invalid:
                    mydprintf(fd, "touch: invalid arguments.\n");
                    return;
                case console::TouchRequest::Kind::Tap:
                    console.performInEngineThread(
                        fd, [id = (*nextId)++, at = request.from](int) { simulateTap(id, at); });
                    return;
                case console::TouchRequest::Kind::Swipe:
                    console.performInEngineThread(fd,
                                                  [id = (*nextId)++, from = request.from,
                                                   to = request.to](int) { simulateSwipe(id, from, to); });
                    return;
                }
            }};
}

// The bytes of "upload"'s data. Nothing, answered, when the data is not Base64 or the file would be
// too large.
std::optional<std::vector<unsigned char>> decodeUpload(int fd, std::string_view data) {
    if (!console::isBase64Text(data)) {
        sendWithTerminator(fd, "upload: invalid data!\n");
        return std::nullopt;
    }
    // Counts the '=' padding among the last two characters, which is 0, 1 or 2.
    const std::size_t padding = static_cast<std::size_t>(std::count(data.end() - 2, data.end(), '='));
    // The decoded size is 3 bytes per 4 characters, less the padding. Eight characters ending in
    // "==" decode to 6 − 2 = 4 bytes. The limit is 4 × 1024 × 1024 = 4194304 bytes.
    if (data.size() / 4 * 3 - padding > kMaxUploadSize) {
        sendWithTerminator(fd, "upload: file too large!\n");
        return std::nullopt;
    }
    // The buffer is sized for the length before padding, then cut to the count the decoder
    // reports.
    std::vector<unsigned char> bytes(data.size() / 4 * 3);
    unsigned int length = 0;
    _base64Decode(reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned int>(data.size()),
                  bytes.data(), &length);
    bytes.resize(length);
    return bytes;
}

// The file replaces any of the same name in one step, so a failed upload leaves the old one whole; a
// written one is answered with its size. The key-value store's file is the running program's own: it
// keeps the values in memory and writes them over the file, so an upload there would be lost, or would
// replace the player's progress unseen.
void writeUpload(int fd, const std::string& name, const std::vector<unsigned char>& bytes) {
    FileUtils* files = FileUtils::getInstance();
    // Without a file layer the folder is empty, which ends in "can't create file".
    const std::string folder = files != nullptr ? files->getWritablePath() : std::string();
    // Compares against the key-value store's own file path, but only when the folder is known.
    if (!folder.empty() && folder + name == UserDefault::getInstance()->getFilePath()) {
        sendWithTerminator(fd, "upload: that is the running program's save, which it keeps itself!\n");
        return;
    }
    // The lock file's name is refused whatever the folder.
    if (name == kHomeLockFileName) {
        sendWithTerminator(fd, "upload: that is the running program's lock on its home, which it holds!\n");
        return;
    }
    if (folder.empty() || !writeFileAtomically(folder + name, bytes.data(), bytes.size())) {
        sendWithTerminator(fd, "can't create file!\n");
        return;
    }
    // The reply states the decoded size, not the length of the Base64 text.
    const std::string written = "upload: wrote " + std::to_string(bytes.size()) + " bytes to " + name + "\n";
    sendWithTerminator(fd, written.c_str());
}

// "name data": the name up to the first blank, then the data. Decoded here; written on the main
// thread, which owns the file layer.
Console::Command uploadCommand(Console& console) {
    return {"upload", "upload file. Args: [filename base64_encoded_data]",
            [&console](int fd, const std::string& argument) {
                // With no blank, the name is the whole argument and the data is empty.
                const std::size_t blank = argument.find(' ');
                std::string name = argument.substr(0, blank);
                // The name is checked before decoding, so a bad name costs no decode.
                if (!console::isSafeUploadName(name)) {
                    sendWithTerminator(fd, "upload: invalid file name!\n");
                    return;
                }
                const std::string_view data = blank == std::string::npos
                                                  ? std::string_view()
                                                  : std::string_view(argument).substr(blank + 1);
                // Decoding runs on the console's thread. A failure has already been answered, so
                // only a success is queued.
                auto bytes = decodeUpload(fd, data);
                if (bytes) {
                    // The name and bytes are moved into the task, because it runs after this
                    // handler returns. The reply goes to the client socket the task receives.
                    console.performInEngineThread(fd, [name = std::move(name), bytes = std::move(*bytes)](
                                                          int client) { writeUpload(client, name, bytes); });
                }
            }};
}

} // namespace

void addEngineCommands(Console& console) {
    // Each handler captures the console by reference, so the console must outlive the commands it
    // stores. Each command is copied out of the list and then moved into the console.
    for (Console::Command command :
         {directorCommand(console), fileUtilsCommand(console), fpsCommand(console),
          projectionCommand(console), resolutionCommand(console), sceneGraphCommand(console),
          textureCommand(console), touchCommand(console), uploadCommand(console)}) {
        console.addCommand(std::move(command));
    }
}

} // namespace kovra
