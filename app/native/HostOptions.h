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
    std::string screenshot; // where to save the last frame as PNG (empty: nowhere)
    bool demo = false;      // run the engine's demo scene
    bool fixedStep = false; // frames back to back, each one animation interval later on a stepped clock
    std::optional<std::uint32_t> seed; // seeds the random engine
    std::string recordTouches;         // where to write every touch (empty: nowhere)
    std::string replayTouches;         // a touches file to replay (empty: none)
};

// Reads "--headless", "--frames N", "--size WxH", "--screenshot FILE", "--demo", "--fixed-dt",
// "--seed N", "--record-touches FILE" and "--touches FILE"; on a bad option returns nothing and fills
// the error.
std::optional<HostOptions> parseHostOptions(const std::vector<std::string>& arguments, std::string& error);

// One line naming every option, for the usage message.
const char* hostUsage();

} // namespace kovra
