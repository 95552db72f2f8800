// The maker's web addresses the game opens or shares: its page (also the share link), its two social
// pages and its feedback page. Only their hosts may be opened (the platform's URL allowlist).
#pragma once

#include <array>
#include <string_view>

inline constexpr std::string_view kMakerPageUrl = "https://kovra.games/";
inline constexpr std::string_view kShareLinkUrl = kMakerPageUrl;
inline constexpr std::string_view kFacebookPageUrl = "https://www.facebook.com/kovragames";
inline constexpr std::string_view kTwitterPageUrl = "https://twitter.com/kovragames";
inline constexpr std::string_view kFeedbackUrl = "https://kovra.games/feedback";

inline constexpr std::array<std::string_view, 3> kMakerHosts{"kovra.games", "www.facebook.com",
                                                             "twitter.com"};
