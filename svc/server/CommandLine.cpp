// Reading the command line into a ServerConfig.
#include "svc/server/CommandLine.h"

#include "svc/proto/Endpoint.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

namespace kovra::svc {
namespace {

// Parses the whole text as a Number within low..high inclusive. value is written only on success,
// so a refused text leaves the field at its default. Where Number is not given explicitly, it is
// deduced from value and from both bounds, so int literal bounds need an int field.
template <class Number> bool parseNumber(const std::string& text, Number& value, Number low, Number high) {
    Number parsed{};
    // from_chars accepts no '+', no leading spaces and no hex prefix. A '-' for an unsigned Number
    // is an error, so "-1" fails rather than wrapping.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Trailing text fails: for "30s" parsing stops at 's', so end falls short of the text's end. A
    // number too large for Number sets an error too.
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

using Setter = std::function<bool(ServerConfig&, const std::string&)>;

// Builds a setter for one of ServerConfig's millisecond fields through a member pointer, so the
// four millisecond options share one parse and one range.
Setter millisecondsField(std::int64_t ServerConfig::*field) {
    return [field](ServerConfig& config, const std::string& text) {
        // From 0 to 86400000 ms, that is up to one day; 0 is accepted.
        return parseNumber<std::int64_t>(text, config.*field, 0, 86400000);
    };
}

// Built once, on the first call, as a function-local static and then shared. Maps each option that
// takes a value to the setter that parses that value into the config; a false result means the
// value was refused.
const std::map<std::string, Setter>& valueOptions() {
    static const std::map<std::string, Setter> options = {
        {"--listen",
         [](ServerConfig& c, const std::string& v) {
             // splitEndpoint fills listenHost and listenPort from the HOST:PORT text, and its
             // result decides whether the value is accepted.
             return splitEndpoint(v, c.listenHost, c.listenPort);
         }},
        {"--port-file",
         [](ServerConfig& c, const std::string& v) {
             // Stores the value first and then refuses it only if it is empty, so an empty value
             // still overwrites the field before the error stops parsing.
             return !(c.portFile = v).empty();
         }},
        {"--data",
         [](ServerConfig& c, const std::string& v) {
             return !(c.dataDir = v).empty();
         }},
        {"--idle-exit",
         [](ServerConfig& c, const std::string& v) {
             // Seconds, up to one day.
             return parseNumber(v, c.idleExitSeconds, 0, 86400);
         }},
        {"--registration",
         [](ServerConfig& c, const std::string& v) {
             // Any value other than "open" sets the flag to false before the check. Anything other
             // than "open" or "closed" is then refused, and parsing ends with an error.
             c.registrationOpen = v == "open";
             return v == "open" || v == "closed";
         }},
        {"--fill-window-ms", millisecondsField(&ServerConfig::fillWindowMs)},
        {"--silent-timeout-ms", millisecondsField(&ServerConfig::silentTimeoutMs)},
        {"--sign-in-deadline-ms", millisecondsField(&ServerConfig::signInDeadlineMs)},
        {"--match-timeout-ms", millisecondsField(&ServerConfig::matchTimeoutMs)},
        {"--max-sessions",
         [](ServerConfig& c, const std::string& v) {
             // At least one seat; 0 is refused.
             return parseNumber<std::size_t>(v, c.maxSessions, 1, 100000);
         }},
        {"--max-waiting",
         [](ServerConfig& c, const std::string& v) {
             return parseNumber<std::size_t>(v, c.maxWaiting, 1, 1000000);
         }},
        {"--write-threads",
         [](ServerConfig& c, const std::string& v) {
             // 0 is allowed and means the reading thread also does the writing. The -1 that
             // parseCommandLine uses as "not given" can never come from here.
             return parseNumber(v, c.writeThreads, 0, 64);
         }},
    };
    return options;
}

// Options that take no value. Each is applied to the config as it is met.
const std::map<std::string, std::function<void(ServerConfig&)>>& switches() {
    static const std::map<std::string, std::function<void(ServerConfig&)>> options = {
        {"--insecure-lan",
         [](ServerConfig& c) {
             c.insecureLan = true;
         }},
        {"--allow-reset",
         [](ServerConfig& c) {
             c.allowReset = true;
         }},
        {"--bench-limits",
         [](ServerConfig& c) {
             // Replaces the whole RateLimits. parseCommandLine also looks for this switch
             // separately, so that its later tightening steps leave these values alone.
             c.limits = benchmarkLimits();
         }},
        {"--quiet",
         [](ServerConfig& c) {
             c.logToStderr = false;
         }},
    };
    return options;
}

// Consumes one option at `index`; an empty result means it was taken.
std::string takeOption(const std::vector<std::string>& arguments, std::size_t& index, CommandLine& line) {
    // index points at an option name. A stray bare value such as "foo" falls through to "unknown
    // option foo".
    const std::string& name = arguments[index];
    if (name == "--help" || name == "-h") {
        line.help = true;
        return {};
    }
    // Help and the switches are checked before the value options, so they never consume the next
    // argument.
    if (auto found = switches().find(name); found != switches().end()) {
        found->second(line.config);
        return {};
    }
    // These are recognised but refused before the value lookup, so they report their own message
    // instead of "unknown option".
    if (name == "--tls-cert" || name == "--tls-key") {
        return "TLS is not built into this version of kovra-svc";
    }
    const auto found = valueOptions().find(name);
    if (found == valueOptions().end()) {
        return "unknown option " + name;
    }
    // "--data" given as the last argument fails here instead of reading past the end.
    if (index + 1 >= arguments.size()) {
        return name + " needs a value";
    }
    // Advancing index here makes the caller's ++index step past the value. For
    // {"--data","/srv","--quiet"}, indexes 0 and 1 are handled together, then 2.
    const std::string& value = arguments[++index];
    // An empty string signals success, so every refused value must produce a non-empty message.
    return found->second(line.config, value) ? std::string() : "bad value for " + name + ": " + value;
}

// The cores this process may run on (taskset and cgroups' cpusets included).
int usableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // pid 0 asks about the calling thread. On failure one core is assumed, which makes
    // defaultWriteThreads return 0.
    return sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
}

} // namespace

int defaultWriteThreads(std::size_t maxSessions, int cores) {
    constexpr std::size_t kSeatsPerWriter = 2500;
    constexpr int kMostWriters = 4;
    // Integer division: 256 seats give 0 writers, 5000 give 2, and 20000 give 8, which is capped
    // to 4.
    const int wanted = static_cast<int>(std::min<std::size_t>(maxSessions / kSeatsPerWriter, kMostWriters));
    // The result is then limited to half the cores, rounded down. 20000 seats on 6 cores give
    // min(4,3)=3, and a single core always gives 0.
    return std::min(wanted, cores / 2);
}

// Limits set so high that load tests never reach them; chosen by --bench-limits.
RateLimits benchmarkLimits() {
    RateLimits limits;
    // The chained assignment gives each burst, and each per-second rate, the same value.
    limits.requestBurst = limits.matchDataBurst = limits.httpBurst = 1e9;
    limits.requestsPerSecond = limits.matchDataPerSecond = limits.httpPerSecond = 1e9;
    limits.seatsPerAddress = limits.notSignedInPerSite = 1000000;
    limits.signInFailuresPerMinute = 1000000;
    limits.newPlayersPerHour = 1000000;
    return limits;
}

// Reads options left to right and stops at the first refused one. It then applies the rules that
// depend on the finished config: the TLS refusal off loopback, the tighter per-address limits, the
// default writer count and the quarter-of-seats cap. help is set but parsing continues, so a bad
// option after --help still yields an error.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // No accepted --write-threads value is negative, so a negative value after the loop means the
    // default is still needed.
    line.config.writeThreads = -1; // not given yet
    // This scans every argument up front, so the rules below know about benchmark limits even when
    // parsing stopped before reaching the switch.
    const bool benchLimits =
        std::find(arguments.begin(), arguments.end(), "--bench-limits") != arguments.end();
    // The loop ends as soon as takeOption returns a message; later arguments are not examined.
    for (std::size_t index = 0; index < arguments.size() && line.error.empty(); ++index) {
        line.error = takeOption(arguments, index, line);
    }
    // Uses listenHost as it stands after parsing: the default if --listen was absent or refused.
    const bool loopback = isLoopbackHost(line.config.listenHost);
    // Applied only when nothing else failed, so an error from the arguments themselves is the one
    // reported.
    if (line.error.empty() && !line.config.insecureLan && !loopback) {
        line.error = "refusing to listen on " + line.config.listenHost +
                     " without TLS; give --insecure-lan to do it anyway on a trusted network";
    }
    // Off loopback, each address gets 16 seats and 5 new players an hour, unless benchmark limits
    // were requested.
    if (!loopback && !benchLimits) {
        line.config.limits.seatsPerAddress = 16;
        line.config.limits.newPlayersPerHour = 5;
    }
    // Uses the final maxSessions, so --max-sessions takes effect wherever it appears on the line.
    if (line.config.writeThreads < 0) {
        line.config.writeThreads = defaultWriteThreads(line.config.maxSessions, usableCores());
    }
    // No one address may take more than a quarter of the seats.
    if (!benchLimits) {
        // At least 1: with 3 seats, 3/4 is 0, so the cap becomes 1. With 256 seats the cap is 64,
        // which leaves an off-loopback 16 unchanged.
        const int quarter = static_cast<int>(std::max<std::size_t>(1, line.config.maxSessions / 4));
        // This can only lower the per-address limit, never raise it.
        line.config.limits.seatsPerAddress = std::min(line.config.limits.seatsPerAddress, quarter);
    }
    return line;
}

// Returns a string literal that lives for the whole program, so callers may keep the pointer.
const char* commandLineHelp() {
    return "Usage: kovra-svc [options]\n"
           "The Kovra game service: sign-in, leaderboards, achievements, matchmaking and the match relay.\n"
           "\n"
           "  --listen HOST:PORT       numeric address to listen on (default 127.0.0.1:47100; [::1]:PORT "
           "for\n"
           "                           IPv6; port 0 picks a free one)\n"
           "  --port-file FILE         write HOST:PORT there once listening\n"
           "  --data DIR               data folder (default ${XDG_DATA_HOME:-~/.local/share}/kovra2-svc;\n"
           "                           needed where the user has no home)\n"
           "  --idle-exit SECONDS      exit after that long with no connection (default: never)\n"
           "  --registration open|closed  whether unknown keys may create players (default open)\n"
           "  --insecure-lan           allow a listen address off loopback without TLS (trusted networks "
           "only)\n"
           "  --allow-reset            accept RESET_ACH (a player's own achievements), for debugging\n"
           "  --max-sessions N         seats, for signed-in players (default 256; one address may hold a\n"
           "                           quarter of them); open matches may number as many, or 1024\n"
           "  --max-waiting N          connections waiting to sign in at most (default 16384); players\n"
           "                           who signed in at a full service wait for a seat out of it, no\n"
           "                           newcomer taking their place, but count against it. A place is\n"
           "                           silent until its HELLO, greeted from then on. When the room is full\n"
           "                           a newcomer takes the longest-waiting place (silent while the\n"
           "                           greeted hold half the room or less, else greeted) of the address\n"
           "                           holding the most, while that is more than its share (the seats it\n"
           "                           may hold, or the room divided among the addresses in it); else one\n"
           "                           that has not said HELLO within 2 s of connecting, or signed in\n"
           "                           within 2 s of HELLO; else, of the same tier, that of the address\n"
           "                           holding the most, passing over up to eight whose places are\n"
           "                           younger than half the age places lately reached when given up (a\n"
           "                           crowd that arrived together). So a player who said HELLO keeps its\n"
           "                           place against any silent flood, and against one that says HELLO\n"
           "                           or signs in badly while the room turns over more slowly than its\n"
           "                           round trip; before HELLO, against a flood whose addresses hold two\n"
           "                           places or more at any pace, and against one of an address a place\n"
           "                           while the room turns over more slowly than its round trip (a room\n"
           "                           of 4096 under 6000 connects a second: 0.7 s); a crowd behind one\n"
           "                           address while the room turns over more slowly than two of its\n"
           "                           round trips. An IPv6 /48 holds 1024 places at most, its newcomers\n"
           "                           taking one of them by the same steps, its /64s as the addresses.\n"
           "                           The service raises its open-file limit from the soft to the hard\n"
           "                           one at start; the room has no more than what that leaves beside\n"
           "                           the players seated and awaiting a seat (a hard limit of 4096\n"
           "                           leaves 3808 with 256 seats taken, 1024 leaves 736), and the\n"
           "                           service does not start unless that is as many as the seats (or N,\n"
           "                           when fewer): twice the seats, 32 open files and two a writer thread\n"
           "  --write-threads N        threads that write to the sockets besides the one that reads\n"
           "                           (default: one per 2,500 sessions, at most 4 and at most half the\n"
           "                           cores; 0: the one thread writes too)\n"
           "  --quiet                  log to DIR/server.log only, not to standard error\n"
           "  --help                   this text\n"
           "\n"
           "For tests and benchmarks:\n"
           "  --fill-window-ms MS      how long a forming match waits for more players (default 4000)\n"
           "  --match-timeout-ms MS    matchmaking gives up after (default 300000)\n"
           "  --silent-timeout-ms MS   a session that sends nothing for this long is dropped (default "
           "20000)\n"
           "  --sign-in-deadline-ms MS a connection must sign in within (default 5000)\n"
           "  --bench-limits           raise every rate limit far out of the way (load benchmarks only)\n"
           "\n"
           "Exit codes: 0 stopped (SIGTERM, idle), 1 failure, 2 bad command line, an unusable data folder\n"
           "or too few open files for the seats and the room, 3 another kovra-svc holds the data folder.\n";
}

} // namespace kovra::svc
