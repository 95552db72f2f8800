// Command-line options of the Linux host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

struct HostOptions {
    int width = 1136; // window size in pixels; picks the resolution folder
    int height = 640;
    bool headless = false;
    int frames = 0;         // stop after this many frames (0: run until closed)
    std::string screenshot; // where to save the last frame as PNG, a ".png" name (empty: nowhere)
    std::string demo;       // the demo page to run: "engine" or "widgets" (empty: the game)
    // the game's developer page: "dressing", "service", "round[:WEAPON]", "intro[:WEAPON]"
    std::string gameDemo;
    bool fixedStep = false; // frames back to back, each one animation interval later on a stepped clock
    std::optional<std::uint32_t> seed;        // seeds the random engine
    std::string recordTouches;                // where to write every touch (empty: nowhere)
    std::string replayTouches;                // a touches file to replay (empty: none)
    int consolePort = 0;                      // the debug console's TCP port (0: no console)
    std::string consoleAddress = "127.0.0.1"; // the numeric address it listens on (IPv4 or IPv6)
    bool help = false;                        // print the options and exit
};

// Reads "--headless", "--frames N", "--size WxH", "--screenshot FILE", "--demo [PAGE]" (the engine
// page when no page follows), "--demo-game PAGE", "--fixed-dt", "--seed N", "--record-touches FILE",
// "--touches FILE", "--console PORT", "--console-address ADDRESS" and "--help" or "-h" (which ends the
// reading); on a bad option or options that do not go together, returns nothing and fills the error
// with what to print: the reason, then the usage line where it helps (not after a --size value that is
// no WIDTHxHEIGHT, whose one line names a frame that is). Only the command line is read: the files it
// names are looked at when the run starts.
std::optional<HostOptions> parseHostOptions(const std::vector<std::string>& arguments, std::string& error);

// Empty when the game is laid out for the frame asked for (landscape from 4:3 to 16:9, 480 to 2208
// pixels wide, 320 or 480 to 1536 high); else one line saying why not and naming the nearest frame it
// is laid out for of the same shape (a portrait frame's turned on its side), for the player to pick; of
// a shape squarer or wider than any it takes, the nearest at 4:3 or 16:9, saying so.
std::string frameRefusal(const HostOptions& options);

// One line naming every option, for the usage message.
const char* hostUsage();
// The usage line, then every option with what it does, the main settings and the exit codes.
const char* hostHelp();

} // namespace kovra
