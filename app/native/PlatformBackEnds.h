// The Linux back ends of the game's platform services, chosen by the platform settings.
#pragma once

#include "app/native/PlatformConfig.h"

struct PlatformServices;

namespace kovra {

class Clipboard;

// Fills every service the application object was not given (a test's fakes stay): house or no
// advertising, the analytics file or none, reminders through the desktop, a file, refusal or none, HTTP
// by libcurl, the share panel, the game service (kovra-svc, or none when switched off) with its views,
// and the internet time service's address. Files go in the writable folder (ending in "/").
void installLinuxBackEnds(PlatformServices& services, const PlatformConfig& config, Clipboard& clipboard,
                          const std::string& writableFolder);

} // namespace kovra
