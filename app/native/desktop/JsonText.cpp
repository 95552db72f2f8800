// JSON strings and UTC time stamps.
#include "app/native/desktop/JsonText.h"

#include <cstdio>

namespace kovra {

std::string jsonQuoted(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string utcTimestamp(std::time_t time) {
    std::tm fields{};
    ::gmtime_r(&time, &fields);
    // The stamp is 20 characters plus the terminator, inside the 32 given.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

} // namespace kovra
