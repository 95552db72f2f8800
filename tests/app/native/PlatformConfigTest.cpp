// Platform settings: the environment over platform.ini over the defaults, and each setting's values.
#include "app/native/PlatformConfig.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace kovra {
namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

// Builds a config that sees only the given variables, never the real environment; the file text is
// read as platform.ini's contents and is empty unless given.
PlatformConfig config(const Variables& environment, std::string_view file = "") {
    return PlatformConfig(
        [environment](std::string_view name) -> std::optional<std::string> {
            // The map's std::less<> comparator lets find take the string_view as it is.
            const auto found = environment.find(name);
            return found != environment.end() ? std::optional<std::string>(found->second) : std::nullopt;
        },
        file);
}

// KOVRA_ADS shows the layering: House by default, None from the file, House again from the
// environment. Setting one variable in the environment leaves the file's other settings in force.
TEST(PlatformConfigTest, TheEnvironmentWinsOverTheFileWhichWinsOverTheDefault) {
    // Spaces around the '=' are accepted: " none" is read as None.
    const std::string file = "KOVRA_ADS = none\nKOVRA_NOTIFY=file\n";
    EXPECT_EQ(config({}).ads(), PlatformConfig::Ads::House);
    EXPECT_EQ(config({}, file).ads(), PlatformConfig::Ads::None);
    EXPECT_EQ(config({{"KOVRA_ADS", "house"}}, file).ads(), PlatformConfig::Ads::House);
    EXPECT_EQ(config({{"KOVRA_ADS", "house"}}, file).notify(), PlatformConfig::Notify::File);
    EXPECT_EQ(config({{"KOVRA_NOTIFY", "denied"}}, file).notify(), PlatformConfig::Notify::Denied);
}

TEST(PlatformConfigTest, DefaultsAreTheEverydayOnes) {
    const PlatformConfig defaults = config({});
    EXPECT_EQ(defaults.serviceEndpoint(), "127.0.0.1:47100");
    EXPECT_EQ(defaults.timeUrl(), "http://127.0.0.1:47100");
    EXPECT_EQ(defaults.houseVideoProviders(), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(defaults.houseVideoSeconds(), 15.0);
    EXPECT_EQ(defaults.analytics(), PlatformConfig::Analytics::File);
    EXPECT_EQ(defaults.notify(), PlatformConfig::Notify::Auto);
    EXPECT_EQ(defaults.openUrls(), PlatformConfig::OpenUrls::Portal);
    EXPECT_TRUE(defaults.rating());
    EXPECT_EQ(defaults.urlAllowlist(),
              (std::vector<std::string>{"kovra.games", "www.facebook.com", "twitter.com"}));
    EXPECT_EQ(defaults.value("KOVRA_ALIAS"), "");
}

struct TimeUrlRow {
    Variables environment;
    std::string url;
};

TEST(PlatformConfigTest, TheTimeServiceFollowsTheGameServiceUnlessItIsSetOrOffOrUnusable) {
    const TimeUrlRow rows[] = {
        {{{"KOVRA_SERVICE", "10.0.0.2:5000"}}, "http://10.0.0.2:5000"},
        {{{"KOVRA_SERVICE", "tls://game.example:47100"}}, ""},
        {{{"KOVRA_SERVICE", "tls://127.0.0.1:47100"}}, ""},
        {{{"KOVRA_SERVICE", "tls://garbage"}}, ""},
        {{{"KOVRA_SERVICE", "tls://"}}, ""},
        {{{"KOVRA_SERVICE", "off"}}, ""},
        {{{"KOVRA_SERVICE", "off"}, {"KOVRA_TIME_URL", "http://127.0.0.1:9/"}}, "http://127.0.0.1:9/"},
        {{{"KOVRA_TIME_URL", "off"}}, ""},
        {{{"KOVRA_TIME_URL", "ftp://x"}}, "http://127.0.0.1:47100"},
        {{{"KOVRA_SERVICE", "nonsense"}}, ""},
        {{{"KOVRA_SERVICE", "game.example:47100"}}, ""},
    };
    for (const TimeUrlRow& row : rows) {
        // The row's first value is streamed so that a failure names its row.
        EXPECT_EQ(config(row.environment).timeUrl(), row.url) << row.environment.begin()->second;
    }
}

TEST(PlatformConfigTest, HouseProvidersAndVideoLengthAreRead) {
    EXPECT_EQ(config({{"KOVRA_ADS", "house:0,2"}}).houseVideoProviders(), (std::set<int>{0, 2}));
    EXPECT_EQ(config({{"KOVRA_ADS", "house:0,2"}}).ads(), PlatformConfig::Ads::House);
    // Spaces around entries are trimmed; 7, outside the default providers 0 to 2, is not kept.
    EXPECT_EQ(config({{"KOVRA_ADS", "house: 1 ,7"}}).houseVideoProviders(), (std::set<int>{1}));
    EXPECT_EQ(config({{"KOVRA_ADS_VIDEO_S", "0.1"}}).houseVideoSeconds(), 0.1);
    // Zero, negative, NaN, huge and suffixed lengths each leave the 15-second default.
    for (const char* bad : {"0", "-2", "nan", "1e9", "5s"}) {
        EXPECT_EQ(config({{"KOVRA_ADS_VIDEO_S", bad}}).houseVideoSeconds(), 15.0) << bad;
    }
}

TEST(PlatformConfigTest, UnknownValuesAndLinesAreLoggedAndLeaveTheDefault) {
    test::LogCapture logs;
    const PlatformConfig read = config({{"KOVRA_NOTIFY", "loud"}, {"KOVRA_RATING", "off"}},
                                       "# comment\n; also\n\nKOVRA_OPEN_URLS=copy\nNOT_OURS=1\njust words\n");
    EXPECT_EQ(read.notify(), PlatformConfig::Notify::Auto);
    EXPECT_EQ(read.openUrls(), PlatformConfig::OpenUrls::Copy);
    EXPECT_FALSE(read.rating());
    EXPECT_EQ(logs.count("KOVRA_NOTIFY=loud is not one of its values"), 1);
    EXPECT_EQ(logs.count("platform.ini line 5 is not a setting"), 1);
    EXPECT_EQ(logs.count("platform.ini line 6 is not a setting"), 1);
}

TEST(PlatformConfigTest, TheAllowlistCanBeReplaced) {
    // Entries are lowercased and trimmed and empty ones dropped; an empty value empties the list
    // instead of keeping the default.
    EXPECT_EQ(config({{"KOVRA_URL_ALLOWLIST", "Example.org, kovra.games,"}}).urlAllowlist(),
              (std::vector<std::string>{"example.org", "kovra.games"}));
    EXPECT_TRUE(config({{"KOVRA_URL_ALLOWLIST", ""}}).urlAllowlist().empty());
}

} // namespace
} // namespace kovra
