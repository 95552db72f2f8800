// Reading the platform settings: the environment, then platform.ini, then the defaults.
#include "app/native/PlatformConfig.h"

#include "app/native/svcclient/ServiceClientConfig.h"
#include "engine/core/Log.h"
#include "engine/platform/HomeFile.h"
#include "game/shell/MakerLinks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <sstream>

namespace kovra {
namespace {

// These are the only names taken from platform.ini and the only environment variables read. A file
// line with any other name is logged and dropped.
constexpr std::array<std::string_view, 14> kSettingNames{
    "KOVRA_SERVICE",       "KOVRA_SERVICE_AUTOSTART", "KOVRA_SIGNIN",
    "KOVRA_ALIAS",         "KOVRA_SERVICE_PIN",       "KOVRA_TIME_URL",
    "KOVRA_ADS",           "KOVRA_ADS_VIDEO_S",       "KOVRA_ANALYTICS",
    "KOVRA_NOTIFY",        "KOVRA_OPEN_URLS",         "KOVRA_RATING",
    "KOVRA_URL_ALLOWLIST", "KOVRA_SERVICE_IDLE_EXIT",
};

// After this prefix comes a comma-separated provider list, as in "house:0, 2".
constexpr std::string_view kHousePrefix = "house:";
constexpr double kDefaultVideoSeconds = 15.0;
constexpr double kLongestVideoSeconds = 600.0;
// Providers are numbered 0 to 2; houseVideoProviders accepts only one digit below '0' +
// kVideoProviders.
constexpr int kVideoProviders = 3;

bool isKnownSetting(std::string_view name) {
    return std::find(kSettingNames.begin(), kSettingNames.end(), name) != kSettingNames.end();
}

std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) {
        // The cast to unsigned char keeps bytes above 127 from reaching isspace as negative
        // values.
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Items are trimmed and empty ones dropped. Tracing "a, ,b,": it yields "a", skips the blank
// between the commas, yields "b", and the trailing comma leaves empty text, so the result is {"a",
// "b"}.
std::vector<std::string> splitList(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = trimmed(text.substr(0, comma));
        if (!item.empty()) {
            items.emplace_back(item);
        }
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return items;
}

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text, so a text shorter than the prefix compares unequal instead of
    // throwing.
    return text.substr(0, prefix.size()) == prefix;
}

// The file's settings; lines that are not settings are logged with their number.
std::map<std::string, std::string, std::less<>> readFileSettings(std::string_view text) {
    std::map<std::string, std::string, std::less<>> settings;
    std::istringstream lines{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string_view content = trimmed(line);
        // Blank lines and lines starting with # or ; are comments and are skipped without being
        // logged.
        if (content.empty() || content.front() == '#' || content.front() == ';') {
            continue;
        }
        const std::size_t equals = content.find('=');
        const std::string_view name = trimmed(content.substr(0, equals));
        // When there is no '=', the whole line serves as the name; the missing '=' alone is enough
        // to reject it.
        if (equals == std::string_view::npos || !isKnownSetting(name)) {
            log("platform.ini line %d is not a setting and is ignored: %.*s", number,
                static_cast<int>(content.size()), content.data());
            continue;
        }
        // A later line with the same name replaces an earlier one, and a value may be empty. For
        // example, " KOVRA_ADS = none " stores KOVRA_ADS → "none".
        settings[std::string(name)] = std::string(trimmed(content.substr(equals + 1)));
    }
    return settings;
}

std::optional<std::string> processEnvironment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

// The file is the user's: one the game cannot read is left as it is.
PlatformConfig PlatformConfig::load(const std::string& writableFolder) {
    const std::optional<std::string> text =
        readHomeFile(writableFolder + std::string(kFileName), RefusedFile::Kept);
    // When no text comes back from the file, the settings come from the environment alone.
    return PlatformConfig(&processEnvironment, text.value_or(std::string()));
}

PlatformConfig::PlatformConfig(const Environment& environment, std::string_view fileText)
    : _values(readFileSettings(fileText)) {
    // Environment values override the file. A variable that is set but empty still counts, because
    // getenv returns "" rather than null, and it replaces the file's value.
    for (const std::string_view name : kSettingNames) {
        if (std::optional<std::string> value = environment(name)) {
            _values[std::string(name)] = std::move(*value);
        }
    }
}

std::optional<std::string> PlatformConfig::lookup(std::string_view name) const {
    const auto found = _values.find(name);
    return found != _values.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

std::string PlatformConfig::value(std::string_view name) const {
    return lookup(name).value_or(std::string());
}

// Returns the index of the value in the list. An absent or unknown value gives 0, the first
// choice, which is its default. Callers cast the index straight to their enum, so the enum's order
// must match the listed order: KOVRA_NOTIFY=file gives 2.
int PlatformConfig::choice(std::string_view name, std::initializer_list<std::string_view> choices) const {
    const std::optional<std::string> value = lookup(name);
    if (!value) {
        return 0;
    }
    const auto found = std::find(choices.begin(), choices.end(), *value);
    if (found == choices.end()) {
        // This names choices.begin() as the value taken instead, so the list must not be empty;
        // every caller passes at least two.
        log("%.*s=%s is not one of its values; %.*s is taken", static_cast<int>(name.size()), name.data(),
            value->c_str(), static_cast<int>(choices.begin()->size()), choices.begin()->data());
        return 0;
    }
    return static_cast<int>(found - choices.begin());
}

// An empty setting gives the default endpoint, and an unusable one gives "off".
std::string PlatformConfig::serviceEndpoint() const {
    const std::string endpoint = value("KOVRA_SERVICE");
    if (endpoint.empty()) {
        return std::string(kDefaultServiceEndpoint);
    }
    // Read as the game service's client reads it, which says once why a value it cannot use leaves
    // the game offline: the time is then not fetched either, nor its host looked up.
    if (endpoint != "off" && !svc::serviceAddressProblem(endpoint).empty()) {
        return "off";
    }
    return endpoint;
}

std::string PlatformConfig::timeUrl() const {
    if (const std::optional<std::string> url = lookup("KOVRA_TIME_URL")) {
        if (*url == "off") {
            return {};
        }
        if (startsWith(*url, "http://") || startsWith(*url, "https://")) {
            return *url;
        }
        log("KOVRA_TIME_URL=%s is not an http or https address or off; the service's is taken", url->c_str());
    }
    const std::string endpoint = serviceEndpoint();
    return endpoint == "off" ? std::string() : "http://" + endpoint;
}

PlatformConfig::Ads PlatformConfig::ads() const {
    const std::string mode = value("KOVRA_ADS");
    if (mode == "none") {
        return Ads::None;
    }
    if (!mode.empty() && mode != "house" && !startsWith(mode, kHousePrefix)) {
        log("KOVRA_ADS=%s is not house, house:LIST or none; house is taken", mode.c_str());
    }
    return Ads::House;
}

// Without the prefix, all three providers are used. With it, only the valid listed digits are
// used: "house:0,7,2" gives {0, 2} and logs the 7, while a bare "house:" gives an empty set.
std::set<int> PlatformConfig::houseVideoProviders() const {
    const std::string mode = value("KOVRA_ADS");
    std::set<int> providers;
    if (!startsWith(mode, kHousePrefix)) {
        for (int provider = 0; provider < kVideoProviders; ++provider) {
            providers.insert(provider);
        }
        return providers;
    }
    for (const std::string& item : splitList(std::string_view(mode).substr(kHousePrefix.size()))) {
        if (item.size() == 1 && item[0] >= '0' && item[0] < '0' + kVideoProviders) {
            providers.insert(item[0] - '0');
        } else {
            log("KOVRA_ADS: provider \"%s\" is not 0, 1 or 2 and is left out", item.c_str());
        }
    }
    return providers;
}

double PlatformConfig::houseVideoSeconds() const {
    const std::string text = value("KOVRA_ADS_VIDEO_S");
    if (text.empty()) {
        return kDefaultVideoSeconds;
    }
    double seconds = 0.0;
    // from_chars must consume the whole text and the result must be in (0, 600]. So "15s", "0",
    // "nan" and "600.5" each fall back to 15, while "600" is kept.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || !(seconds > 0.0) ||
        seconds > kLongestVideoSeconds) {
        log("KOVRA_ADS_VIDEO_S=%s is not a number of seconds above 0 and up to %g; %g is taken", text.c_str(),
            kLongestVideoSeconds, kDefaultVideoSeconds);
        return kDefaultVideoSeconds;
    }
    return seconds;
}

PlatformConfig::Analytics PlatformConfig::analytics() const {
    return static_cast<Analytics>(choice("KOVRA_ANALYTICS", {"file", "off"}));
}

PlatformConfig::Notify PlatformConfig::notify() const {
    return static_cast<Notify>(choice("KOVRA_NOTIFY", {"auto", "desktop", "file", "denied", "off"}));
}

PlatformConfig::OpenUrls PlatformConfig::openUrls() const {
    return static_cast<OpenUrls>(choice("KOVRA_OPEN_URLS", {"portal", "copy", "off"}));
}

bool PlatformConfig::rating() const {
    // Rating stays on unless the value is exactly "off"; an unknown value counts as on.
    return choice("KOVRA_RATING", {"on", "off"}) == 0;
}

std::vector<std::string> PlatformConfig::urlAllowlist() const {
    const std::optional<std::string> listed = lookup("KOVRA_URL_ALLOWLIST");
    // A set but empty variable gives an empty list, not the maker hosts. The listed hosts are
    // lowercased for comparison.
    if (listed) {
        std::vector<std::string> hosts = splitList(*listed);
        std::transform(hosts.begin(), hosts.end(), hosts.begin(), lowercase);
        return hosts;
    }
    return {kMakerHosts.begin(), kMakerHosts.end()};
}

} // namespace kovra
