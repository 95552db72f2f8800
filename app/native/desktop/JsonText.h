// Small pieces of JSON text for the local files the platform layer writes.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace kovra {

// The text as a JSON string, quotes included: quotes, backslashes and control characters escaped, other
// bytes (UTF-8) as they are.
std::string jsonQuoted(std::string_view text);
// "2025-01-31T12:34:56Z"
std::string utcTimestamp(std::time_t time);

} // namespace kovra
