// The Linux platform layer's settings: environment variables, each of which a line of the same name in
// platform.ini (in the writable folder) may give instead.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// A setting comes from the environment, else from the file, else from its default; a value that is not
// one of the setting's values is logged and the default taken. The file holds "NAME = value" lines;
// blank lines and lines starting with "#" or ";" are skipped, anything else is logged and ignored.
class PlatformConfig {
public:
    enum class Ads { House, None };
    enum class Analytics { File, Off };
    enum class Notify { Auto, Desktop, File, Denied, Off };
    enum class OpenUrls { Portal, Copy, Off };

    // Answers an environment variable's value; nullopt when it is not set.
    using Environment = std::function<std::optional<std::string>(std::string_view name)>;

    static constexpr std::string_view kFileName = "platform.ini";
    static constexpr std::string_view kDefaultServiceEndpoint = "127.0.0.1:47100";

    // From the process environment and the writable folder's platform.ini (a missing file is fine).
    static PlatformConfig load(const std::string& writableFolder);
    PlatformConfig(const Environment& environment, std::string_view fileText);

    // Any setting by name (empty when unset): the settings of the game-service client live here too.
    std::string value(std::string_view name) const;

    // "host:port", or "off" (also for a value the game service's client cannot use, a tls:// address
    // among them: TLS is not built in).
    std::string serviceEndpoint() const;
    // The internet time service's base URL; empty when there is none. By default the game service's
    // endpoint over http.
    std::string timeUrl() const;
    Ads ads() const;
    // The house rewarded-video providers that are ready ("house:0,2" makes only 0 and 2 ready).
    std::set<int> houseVideoProviders() const;
    // The length of a house video in seconds.
    double houseVideoSeconds() const;
    Analytics analytics() const;
    Notify notify() const;
    OpenUrls openUrls() const;
    bool rating() const;
    // The hosts whose https pages may be opened: the maker's pages unless the setting names others.
    std::vector<std::string> urlAllowlist() const;

private:
    // The raw value, before defaults.
    std::optional<std::string> lookup(std::string_view name) const;
    // The value among the choices; the first choice when unset or unknown (logged).
    int choice(std::string_view name, std::initializer_list<std::string_view> choices) const;

    std::map<std::string, std::string, std::less<>> _values; // environment over file
};

} // namespace kovra
