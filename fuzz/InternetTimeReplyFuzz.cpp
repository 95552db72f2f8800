// The internet-time reply from the service (a peer's bytes): the offsets' removal and the strict UTC
// parse. A reply that parses must read back the same from its own canonical form.
#include "game/shell/InternetTime.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const std::int64_t seconds = InternetTime::parseReply(reply);
    if (seconds == 0) {
        return 0;
    }
    const auto time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    if (::gmtime_r(&time, &fields) == nullptr) {
        return 0;
    }
    char canonical[64];
    std::strftime(canonical, sizeof canonical, "%Y-%m-%dT%H:%M:%S+00:00", &fields);
    if (fields.tm_year + 1900 >= 1000 && fields.tm_year + 1900 <= 9999 &&
        InternetTime::parseReply(canonical) != seconds) {
        std::abort();
    }
    return 0;
}
