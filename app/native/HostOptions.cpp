// Command-line options of the Linux host.
#include "app/native/HostOptions.h"

#include "app/native/RoundDemo.h"
#include "engine/core/Log.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace kovra {
namespace {

bool parsePositive(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end && value > 0;
}

bool parseSeed(const std::string& text, std::optional<std::uint32_t>& seed) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end || text.empty()) {
        return false;
    }
    seed = value;
    return true;
}

// An IPv4 or IPv6 address in numbers: the console does not look names up.
bool isNumericAddress(const std::string& text) {
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), address) == 1 || inet_pton(AF_INET6, text.c_str(), address) == 1;
}

// The screenshot is written as PNG, so its name says so.
bool isPngName(const std::string& path) {
    constexpr std::string_view kSuffix = ".png";
    if (path.size() <= kSuffix.size() || path[path.size() - kSuffix.size() - 1] == '/') {
        return false;
    }
    return std::equal(kSuffix.begin(), kSuffix.end(),
                      path.end() - static_cast<std::ptrdiff_t>(kSuffix.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool parseSize(const std::string& text, HostOptions& options) {
    const auto cross = text.find('x');
    if (cross == std::string::npos) {
        return false;
    }
    return parsePositive(text.substr(0, cross), options.width) &&
           parsePositive(text.substr(cross + 1), options.height);
}

// An option that takes a value, with the error for a missing or bad one.
struct ValueOption {
    const char* name;
    const char* error;
};

bool takeValue(const std::string& name, const std::string& value, HostOptions& options) {
    if (name == "--frames") {
        return parsePositive(value, options.frames);
    }
    if (name == "--size") {
        return parseSize(value, options);
    }
    if (name == "--seed") {
        return parseSeed(value, options.seed);
    }
    if (name == "--console") {
        return parsePositive(value, options.consolePort) && options.consolePort <= 65535;
    }
    if (name == "--demo-game") {
        options.gameDemo = value;
        return value == "dressing" || value == "service" || parseRoundDemo(value).has_value();
    }
    if (name == "--console-address") {
        options.consoleAddress = value;
        return isNumericAddress(value);
    }
    if (name == "--screenshot") {
        options.screenshot = value;
        return isPngName(value);
    }
    std::string* path = name == "--record-touches" ? &options.recordTouches : &options.replayTouches;
    *path = value;
    return !value.empty();
}

constexpr ValueOption kValueOptions[] = {
    {"--frames", "--frames needs a positive count"},
    {"--size", "--size needs WIDTHxHEIGHT in pixels"},
    {"--seed", "--seed needs a whole number from 0 to 4294967295"},
    {"--screenshot", "--screenshot needs a file name ending in .png"},
    {"--record-touches", "--record-touches needs a file name"},
    {"--touches", "--touches needs a file name"},
    {"--console", "--console needs a TCP port from 1 to 65535"},
    {"--console-address", "--console-address needs a numeric IPv4 or IPv6 address, such as 127.0.0.1 or ::1"},
    {"--demo-game", "--demo-game takes dressing, service, round[:WEAPON] or intro[:WEAPON]"},
};

const ValueOption* findValueOption(const std::string& argument) {
    for (const ValueOption& option : kValueOptions) {
        if (argument == option.name) {
            return &option;
        }
    }
    return nullptr;
}

std::string frameName(long long width, long long height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The frames every screen is laid out whole on, as the layout check visits them: the small art's
// height, or the large art's from where it fits (made for 640, it runs off a lower frame) up to the
// largest frames any art is made for; from 4:3 to 16:9, to a whole pixel either way.
constexpr long long kSmallArtHeight = 320;
constexpr long long kLeastLargeArtHeight = 480;
constexpr long long kMostHeight = 1536;
constexpr long long kLeastWidth = 480;
constexpr long long kMostWidth = 2208;
constexpr double kNarrowestShape = 4.0 / 3.0;
constexpr double kWidestShape = 16.0 / 9.0;
constexpr const char* kLaidOutFrames =
    "from 4:3 to 16:9, 480 to 2208 pixels wide, and 320 or 480 to 1536 high";
// A frame is of the shape asked for when its width over its height is within this share of it.
constexpr double kSameShape = 0.01;
// In choosing the nearest frame, a shape held to the pixel counts this many times as much as a height
// as near: a common frame that holds the shape is preferred to an odd one a pixel nearer in height.
constexpr double kShapeWeight = 2.0;

// The least and most widths laid out at that height; the least past the most where there are none.
std::pair<long long, long long> laidOutWidths(long long height) {
    const bool heightLaidOut =
        height == kSmallArtHeight || (height >= kLeastLargeArtHeight && height <= kMostHeight);
    if (!heightLaidOut) {
        return {1, 0};
    }
    // Not narrower than 4:3 nor wider than 16:9, to a whole pixel either way.
    return {std::max(kLeastWidth, (4 * height - 3 + 2) / 3), std::min(kMostWidth, (16 * height + 9) / 9)};
}

bool isLaidOutFrame(long long width, long long height) {
    const auto [least, most] = laidOutWidths(height);
    return width >= least && width <= most;
}

// The laid-out frame nearest the asked one among those of its shape: a portrait frame turned on its
// side, its shape brought within 4:3 to 16:9. The art is chosen by the height, so the frame is the one
// of the nearest height (by ratio) that holds the shape, at the width that holds it best.
std::pair<long long, long long> nearestLaidOutFrame(long long width, long long height) {
    const double across = static_cast<double>(std::max(width, height));
    const double up = static_cast<double>(std::min(width, height));
    const double shape = std::clamp(across / up, kNarrowestShape, kWidestShape);
    std::pair<long long, long long> nearest{0, 0};
    double nearestCost = 0.0;
    for (long long h = kSmallArtHeight; h <= kMostHeight;
         h = h == kSmallArtHeight ? kLeastLargeArtHeight : h + 1) {
        const auto [least, most] = laidOutWidths(h);
        const long long w = std::clamp(std::llround(shape * static_cast<double>(h)), least, most);
        const double shapeError = std::abs(std::log(static_cast<double>(w) / static_cast<double>(h) / shape));
        if (shapeError > std::log1p(kSameShape)) {
            continue;
        }
        const double cost = std::abs(std::log(static_cast<double>(h) / up)) + kShapeWeight * shapeError;
        if (nearest.first == 0 || cost < nearestCost) {
            nearest = {w, h};
            nearestCost = cost;
        }
    }
    return nearest;
}

// Why the command line is refused: one line, and whether the usage after it helps.
struct Refusal {
    std::string line;
    bool usageHelps = true;
};

// A --size given that is no frame in pixels is said with one that is, as a frame the game is not laid
// out for is (frameRefusal): the usage would not help.
Refusal sizeRefusal(const std::string& value) {
    const HostOptions defaults;
    return {"--size " + value + " is not WIDTHxHEIGHT in whole pixels, such as --size " +
                frameName(defaults.width, defaults.height),
            false};
}

// How the nearest frame's shape stands to the asked one's, for the refusal: the same, or the nearest the
// game takes to a shape squarer or wider than any it is laid out for.
std::string nearestShapeWords(long long width, long long height) {
    const double shape = static_cast<double>(width) / static_cast<double>(height);
    if (shape < kNarrowestShape / (1.0 + kSameShape)) {
        return "it is squarer than any frame the game is laid out for, and the nearest, at 4:3, is ";
    }
    if (shape > kWidestShape * (1.0 + kSameShape)) {
        return "it is wider than any frame the game is laid out for, and the nearest, at 16:9, is ";
    }
    return "the nearest of its shape is ";
}

// Reads the arguments into the options, or says why not.
std::optional<HostOptions> readArguments(const std::vector<std::string>& arguments, Refusal& refusal) {
    HostOptions options;
    bool consoleAddressGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        }
        if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--demo") {
            const bool pageFollows = i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0;
            options.demo = pageFollows ? arguments[++i] : "engine";
            if (options.demo != "engine" && options.demo != "widgets") {
                refusal = {"--demo takes engine or widgets"};
                return std::nullopt;
            }
        } else if (argument == "--fixed-dt") {
            options.fixedStep = true;
        } else if (const ValueOption* option = findValueOption(argument)) {
            if (i + 1 >= arguments.size()) {
                refusal = {option->error};
                return std::nullopt;
            }
            const std::string& value = arguments[++i];
            if (!takeValue(argument, value, options)) {
                refusal = argument == "--size" ? sizeRefusal(value) : Refusal{option->error};
                return std::nullopt;
            }
            consoleAddressGiven = consoleAddressGiven || argument == "--console-address";
        } else {
            refusal = {"unknown option " + argument};
            return std::nullopt;
        }
    }
    if (!options.demo.empty() && !options.gameDemo.empty()) {
        refusal = {"--demo and --demo-game cannot be used together"};
        return std::nullopt;
    }
    if (consoleAddressGiven && options.consolePort == 0) {
        refusal = {"--console-address needs --console PORT"};
        return std::nullopt;
    }
    if (!options.recordTouches.empty() && !options.replayTouches.empty()) {
        refusal = {"--record-touches and --touches cannot be used together"};
        return std::nullopt;
    }
    return options;
}

} // namespace

std::optional<HostOptions> parseHostOptions(const std::vector<std::string>& arguments, std::string& error) {
    Refusal refusal;
    std::optional<HostOptions> options = readArguments(arguments, refusal);
    if (!options) {
        error = refusal.usageHelps ? oneLine(refusal.line) + "\n" + hostUsage() : oneLine(refusal.line);
    }
    return options;
}

std::string frameRefusal(const HostOptions& options) {
    if (isLaidOutFrame(options.width, options.height)) {
        return "";
    }
    const std::string asked = "--size " + frameName(options.width, options.height);
    const auto [width, height] = nearestLaidOutFrame(options.width, options.height);
    const std::string nearest = "--size " + frameName(width, height);
    // The pages are laid out across the screen: a portrait frame cuts them and lays them over each other.
    if (options.height > options.width) {
        return asked + " is taller than wide: the game is laid out for landscape frames; on its side, the " +
               "nearest it takes is " + nearest;
    }
    return asked + " is not a frame the game is laid out for (" + kLaidOutFrames + "); " +
           nearestShapeWords(options.width, options.height) + nearest;
}

const char* hostUsage() {
    return "usage: kovra [--headless] [--frames N] [--size WIDTHxHEIGHT] [--screenshot FILE.png] "
           "[--demo [engine|widgets] | --demo-game dressing|service|round[:WEAPON]|intro[:WEAPON]] "
           "[--fixed-dt] [--seed N] [--record-touches FILE "
           "| --touches FILE] "
           "[--console PORT [--console-address ADDRESS]] [--help]";
}

const char* hostHelp() {
    return "usage: kovra [options]\n"
           "Kovra, the game (in a window, or headless where there is no display).\n"
           "\n"
           "  --headless               run without a window (offscreen)\n"
           "  --frames N               stop after N frames and print the measured frame rate\n"
           "  --size WIDTHxHEIGHT      window size in pixels (default 1136x640); the height picks the art.\n"
           "                           The game is laid out for frames from 4:3 to 16:9, 480 to 2208\n"
           "                           pixels wide, and 320 or 480 to 1536 high; others are refused,\n"
           "                           naming the nearest it takes: of their shape, at 4:3 or 16:9 for\n"
           "                           one squarer or wider, on its side for a portrait one\n"
           "  --screenshot FILE.png    save the last drawn frame as PNG (a file already there is replaced\n"
           "                           only when it is a PNG picture or empty)\n"
           "  --demo [engine|widgets]  the engine's demo scene (default), or the widget page\n"
           "  --demo-game PAGE         a page of the game: dressing, service, round[:WEAPON] or\n"
           "                           intro[:WEAPON] (WEAPON: pistols, paintball, shotgun, lazorz, uzi)\n"
           "  --fixed-dt               frames back to back on a clock stepped by one frame interval\n"
           "  --seed N                 seed the random engine\n"
           "  --record-touches FILE    write every touch with its frame number and design point (a file\n"
           "                           already there is replaced only when it is a touches file or empty)\n"
           "  --touches FILE           replay such a file\n"
           "  --console PORT           open the debug console on that TCP port (no login)\n"
           "  --console-address ADDR   the console's numeric address (default 127.0.0.1)\n"
           "  -h, --help               this text\n"
           "\n"
           "Settings from the environment: KOVRA_ASSETS (the assets folder, by default assets/ beside the\n"
           "program), KOVRA_HOME (the save and every file the game writes; one game at a time plays from\n"
           "it), KOVRA_ALIAS (the player's name online), KOVRA_SERVICE (the game service's HOST:PORT, or\n"
           "off), KOVRA_HUGE_PAGES=off (no huge pages for the heap), KOVRA_TEST_DRIVER=FILE (a script plays\n"
           "the game).\n"
           "Escape is the back key. Closing the window, Ctrl-C, SIGTERM, SIGHUP or the console's\n"
           "\"director end\" end it, writing the save out (a signal ignored when it starts stays ignored).\n"
           "\n"
           "Exit codes: 0 done; 1 failure (also no assets, or not all the title page reads, where the\n"
           "program looks for them, assets cut short or garbled, found at the start or when read, a\n"
           "screenshot, touches recording or test driver's result that could not be written, or a console\n"
           "that could not listen); 2 bad command line, touches file or test driver script, a KOVRA_HOME\n"
           "that is no folder, a home that cannot be made, no home to be found (set KOVRA_HOME), or\n"
           "outputs that would replace a file not of their kind, the game's own files or each other;\n"
           "3 a test driver's wait ran out; 4 another game is running from the same home.\n";
}

} // namespace kovra
