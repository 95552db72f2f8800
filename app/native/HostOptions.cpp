// Command-line options of the Linux host.
#include "app/native/HostOptions.h"

#include "app/native/RoundDemo.h"

#include <charconv>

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
    std::string* path = name == "--screenshot"        ? &options.screenshot
                        : name == "--record-touches"  ? &options.recordTouches
                        : name == "--console-address" ? &options.consoleAddress
                                                      : &options.replayTouches;
    *path = value;
    return !value.empty();
}

constexpr ValueOption kValueOptions[] = {
    {"--frames", "--frames needs a positive count"},
    {"--size", "--size needs WIDTHxHEIGHT in pixels"},
    {"--seed", "--seed needs a whole number from 0 to 4294967295"},
    {"--screenshot", "--screenshot needs a file name"},
    {"--record-touches", "--record-touches needs a file name"},
    {"--touches", "--touches needs a file name"},
    {"--console", "--console needs a TCP port from 1 to 65535"},
    {"--console-address", "--console-address needs a numeric address"},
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

} // namespace

std::optional<HostOptions> parseHostOptions(const std::vector<std::string>& arguments, std::string& error) {
    HostOptions options;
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
                error = "--demo takes engine or widgets";
                return std::nullopt;
            }
        } else if (argument == "--fixed-dt") {
            options.fixedStep = true;
        } else if (const ValueOption* option = findValueOption(argument)) {
            if (i + 1 >= arguments.size() || !takeValue(argument, arguments[++i], options)) {
                error = option->error;
                return std::nullopt;
            }
        } else {
            error = "unknown option " + argument;
            return std::nullopt;
        }
    }
    if (!options.demo.empty() && !options.gameDemo.empty()) {
        error = "--demo and --demo-game cannot be used together";
        return std::nullopt;
    }
    if (!options.recordTouches.empty() && !options.replayTouches.empty()) {
        error = "--record-touches and --touches cannot be used together";
        return std::nullopt;
    }
    return options;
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
           "  --size WIDTHxHEIGHT      window size in pixels (default 1136x640); the height picks the art\n"
           "  --screenshot FILE.png    save the last drawn frame\n"
           "  --demo [engine|widgets]  the engine's demo scene (default), or the widget page\n"
           "  --demo-game PAGE         a page of the game: dressing, service, round[:WEAPON] or\n"
           "                           intro[:WEAPON] (WEAPON: pistols, paintball, shotgun, lazorz, uzi)\n"
           "  --fixed-dt               frames back to back on a clock stepped by one frame interval\n"
           "  --seed N                 seed the random engine\n"
           "  --record-touches FILE    write every touch with its frame number and design point\n"
           "  --touches FILE           replay such a file\n"
           "  --console PORT           open the debug console on that TCP port (no login)\n"
           "  --console-address ADDR   the console's numeric address (default 127.0.0.1)\n"
           "  -h, --help               this text\n"
           "\n"
           "Settings from the environment: KOVRA_HOME (the save and every file the game writes),\n"
           "KOVRA_ALIAS (the player's name online), KOVRA_SERVICE (the game service's HOST:PORT, or off),\n"
           "KOVRA_HUGE_PAGES=off (no huge pages for the heap).\n"
           "Escape is the back key. Closing the window, Ctrl-C or SIGTERM end it, writing the save out.\n"
           "\n"
           "Exit codes: 0 done, 1 failure, 2 bad command line, touches file or test driver script, 3 a test\n"
           "driver's wait ran out.\n";
}

} // namespace kovra
