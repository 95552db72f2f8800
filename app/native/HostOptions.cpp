// Command-line options of the Linux host.
#include "app/native/HostOptions.h"

#include <charconv>

namespace kovra {
namespace {

bool parsePositive(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end && value > 0;
}

bool parseSize(const std::string& text, HostOptions& options) {
    const auto cross = text.find('x');
    if (cross == std::string::npos) {
        return false;
    }
    return parsePositive(text.substr(0, cross), options.width) &&
           parsePositive(text.substr(cross + 1), options.height);
}

} // namespace

std::optional<HostOptions> parseHostOptions(const std::vector<std::string>& arguments, std::string& error) {
    HostOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--frames" && hasValue) {
            if (!parsePositive(arguments[++i], options.frames)) {
                error = "--frames needs a positive count";
                return std::nullopt;
            }
        } else if (argument == "--size" && hasValue) {
            if (!parseSize(arguments[++i], options)) {
                error = "--size needs WIDTHxHEIGHT in pixels";
                return std::nullopt;
            }
        } else if (argument == "--demo") {
            options.demo = hasValue && arguments[i + 1].rfind("--", 0) != 0 ? arguments[++i] : "engine";
            if (options.demo != "engine" && options.demo != "widgets") {
                error = "--demo takes engine or widgets";
                return std::nullopt;
            }
        } else if (argument == "--console" && hasValue) {
            if (!parsePositive(arguments[++i], options.consolePort) || options.consolePort > 65535) {
                error = "--console needs a TCP port from 1 to 65535";
                return std::nullopt;
            }
        } else if (argument == "--console-address" && hasValue) {
            options.consoleAddress = arguments[++i];
        } else if (argument == "--screenshot" && hasValue) {
            options.screenshot = arguments[++i];
        } else {
            error = "unknown option " + argument;
            return std::nullopt;
        }
    }
    return options;
}

} // namespace kovra
