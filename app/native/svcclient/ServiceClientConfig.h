// Where the game's service client connects, how it signs in and whether it may start the service
// itself. Read from settings (KOVRA_SERVICE, KOVRA_SERVICE_AUTOSTART, KOVRA_SIGNIN, KOVRA_ALIAS): the
// environment, or the game's platform settings; tests fill it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kovra::svc {

enum class SignInMode {
    Auto, // the first connection to a service creates the player under the configured alias
    Ask,  // an unknown key asks the player for an alias (the sign-in view)
};

struct ServiceClientConfig {
    bool enabled = true; // KOVRA_SERVICE=off: always signed out, no socket
    std::string host = "127.0.0.1";
    std::uint16_t port = 47100;
    bool autostart = true;           // start the service when the connection is refused (loopback only)
    std::string serverProgram;       // absolute path of kovra-svc; empty: beside this program
    std::string serverDataDir;       // --data of an autostarted service
    int serverIdleExitSeconds = 600; // KOVRA_SERVICE_IDLE_EXIT
    SignInMode signInMode = SignInMode::Auto;
    std::string alias;   // for a new player
    std::string homeDir; // the writable folder, ending in "/": holds service/identity.key
    std::string build = "kovra";

    int connectTimeoutMs = 2000;
    int requestTimeoutMs = 10000;
    int heartbeatMs = 5000;
    int lossTimeoutMs = 15000; // no frame for this long: the connection is lost
    int backoffFirstMs = 1000;
    int backoffMaxMs = 30000;
    int autostartRetries = 10;
    int autostartRetryMs = 200;

    // "127.0.0.1:47100", for messages.
    std::string endpoint() const;
    // Answers a setting's value by name; empty when it is not set.
    using Settings = std::function<std::string(std::string_view name)>;

    // The settings over the defaults. `homeDir` ends in "/".
    static ServiceClientConfig fromSettings(const Settings& settings, const std::string& homeDir);
    // The same from the environment.
    static ServiceClientConfig fromEnvironment(const std::string& homeDir);
};

// "Player" and four random digits.
std::string generatedAlias();

// Why a KOVRA_SERVICE value other than "off" cannot be used ("KOVRA_SERVICE=\"...\" is not ..."), TLS
// named only for a tls:// address; empty when it is a numeric host:port.
std::string serviceAddressProblem(const std::string& value);

} // namespace kovra::svc
