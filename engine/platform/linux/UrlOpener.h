// Opening URLs on the Linux desktop: the opener the host installs in Application.
#pragma once

#include <string>

namespace kovra {

// Hands the URL to xdg-open. True when xdg-open could be started; what the browser does later is
// not waited for. Refuses an empty URL and one that xdg-open would read as an option.
bool openUrlWithXdgOpen(const std::string& url);

// Starts `program` (looked up in PATH) with the one argument, as an argument array and never through
// a shell, and reaps it in the background. True when the program could be started.
bool spawnDetached(const char* program, const std::string& argument);

} // namespace kovra
