// Reading the client's settings from the environment.
#include "app/native/svcclient/ServiceClientConfig.h"

#include "engine/core/Log.h"
#include "svc/proto/DataFolder.h"
#include "svc/proto/Endpoint.h"
#include "svc/proto/Kinds.h"
#include "svc/proto/SignInProof.h"

#include <charconv>
#include <cstdlib>
#include <unistd.h>

namespace kovra::svc {
namespace {

// An unset variable comes back as an empty string, so callers cannot tell it from one set to
// nothing.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Reads the running program's path from /proc/self/exe. readlink writes no terminating zero, so
// the returned length bounds the string. The folder keeps its trailing slash: "/opt/kovra/game"
// gives "/opt/kovra/". With no slash, rfind gives npos, npos + 1 wraps to 0, and the result is
// empty.
std::string programFolder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

// The whole text must be one number, so "60s" and " 60" leave last short of end and are refused,
// as are 0 and 86401.
bool parseIdleExit(const std::string& text, int& seconds) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, seconds);
    return error == std::errc() && last == end && seconds >= 1 && seconds <= 86400;
}

} // namespace

// A host holding ':' is bracketed, so "::1" with port 47100 gives "[::1]:47100".
std::string ServiceClientConfig::endpoint() const {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string serviceAddressProblem(const std::string& value) {
    std::string host;
    std::uint16_t port = 0;
    // Port 0 is refused even when the text splits.
    if (splitEndpoint(value, host, port) && port != 0) {
        return {};
    }
    const std::string named = "KOVRA_SERVICE=\"" + value + "\"";
    return value.rfind("tls://", 0) == 0 ? named + " is not host:port (TLS is not built in)"
                                         : named + " is not a numeric host:port (such as 127.0.0.1:47100)";
}

// Two random bytes make 0 to 65535. Modulo 9000 plus 1000 keeps the number within 1000 to 9999, so
// it always has four digits: bytes 0x12 0x34 give 4660, hence "Player5660".
std::string generatedAlias() {
    std::uint8_t bytes[2] = {};
    randomBytes(bytes);
    return "Player" + std::to_string(1000 + (bytes[0] << 8 | bytes[1]) % 9000);
}

ServiceClientConfig ServiceClientConfig::fromEnvironment(const std::string& homeDir) {
    return fromSettings([](std::string_view name) { return environment(std::string(name).c_str()); },
                        homeDir);
}

ServiceClientConfig ServiceClientConfig::fromSettings(const Settings& settings, const std::string& homeDir) {
    ServiceClientConfig config;
    config.homeDir = homeDir;
    const std::string service = settings("KOVRA_SERVICE");
    bool defaultEndpoint = true;
    // "off" leaves host and port at their defaults, so defaultEndpoint stays true.
    if (service == "off") {
        config.enabled = false;
    } else if (!service.empty() && (!splitEndpoint(service, config.host, config.port) || config.port == 0)) {
        kovra::log("game service: %s; staying offline", serviceAddressProblem(service).c_str());
        config.enabled = false;
    } else {
        // Only an unset value or the exact default address counts as the default endpoint. That
        // decides autostart when KOVRA_SERVICE_AUTOSTART is unset.
        defaultEndpoint = service.empty() || (config.host == "127.0.0.1" && config.port == 47100);
    }
    const std::string autostart = settings("KOVRA_SERVICE_AUTOSTART");
    // When the variable is set, only "1" turns autostart on. Either way isLoopbackHost must also
    // accept the host.
    config.autostart =
        (autostart.empty() ? defaultEndpoint : autostart == "1") && isLoopbackHost(config.host);
    // Any value but "ask", unset included, gives Auto.
    config.signInMode = settings("KOVRA_SIGNIN") == "ask" ? SignInMode::Ask : SignInMode::Auto;
    const std::string alias = settings("KOVRA_ALIAS");
    config.alias = isValidAlias(alias) ? alias : generatedAlias();
    // Not quoted: a name the game cannot use may hold anything, a line break too.
    if (!alias.empty() && !isValidAlias(alias)) {
        // Only a set value that fails isValidAlias gets here, so an unset KOVRA_ALIAS is never
        // logged.
        kovra::log("game service: KOVRA_ALIAS is not a name the game can use (1 to %zu printable ASCII "
                   "characters, no space first or last); playing as %s",
                   kMaxAliasBytes, config.alias.c_str());
    }
    // When programFolder fails, this is the bare "kovra-svc", which ServiceLauncher::launch
    // refuses because it does not start with '/'.
    config.serverProgram = programFolder() + "kovra-svc";
    const std::string idleExit = settings("KOVRA_SERVICE_IDLE_EXIT");
    int seconds = 0;
    if (!idleExit.empty() && parseIdleExit(idleExit, seconds)) {
        config.serverIdleExitSeconds = seconds;
    } else if (!idleExit.empty()) {
        // A bad value is logged and the default of 600 seconds stays.
        kovra::log("game service: KOVRA_SERVICE_IDLE_EXIT=\"%s\" is not seconds from 1 to 86400; %d is taken",
                   idleExit.c_str(), config.serverIdleExitSeconds);
    }
    config.serverDataDir = defaultDataFolder();
    return config;
}

} // namespace kovra::svc
