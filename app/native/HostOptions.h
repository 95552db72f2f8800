// Command-line options of the Linux host.
#pragma once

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
    std::string demo;       // the demo page to run: "engine" or "widgets" (empty: none)
};

// Reads "--headless", "--frames N", "--size WxH", "--screenshot FILE" and "--demo [PAGE]" (the engine
// page when no page follows); on a bad option returns nothing and fills the error.
std::optional<HostOptions> parseHostOptions(const std::vector<std::string>& arguments, std::string& error);

} // namespace kovra
