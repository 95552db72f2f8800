// The host's command line: every option, and a clear refusal of what it cannot take.
#include "app/native/HostOptions.h"
#include "app/native/RoundDemo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

// Parses one command line with every valued option, then a short one to see the defaults, then a
// few narrower ones; each parse fills the same error string, which is read only when a parse
// fails.
TEST(HostOptions, EveryOptionIsRead) {
    std::string error;
    // 4294967295 is the top of the unsigned 32-bit range and must be kept exactly, so the seed may
    // not pass through a signed 32-bit value.
    const auto options =
        parseHostOptions({"--headless", "--frames", "30", "--size", "1334x750", "--screenshot", "shot.png",
                          "--fixed-dt", "--seed", "4294967295", "--touches", "t.txt"},
                         error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->headless);
    EXPECT_EQ(options->frames, 30);
    EXPECT_EQ(options->width, 1334);
    EXPECT_EQ(options->height, 750);
    EXPECT_EQ(options->screenshot, "shot.png");
    EXPECT_TRUE(options->fixedStep);
    EXPECT_EQ(options->seed, 4294967295u);
    EXPECT_EQ(options->replayTouches, "t.txt");
    // Options that were not given stay empty: a demo of "" and a console port of 0 both mean
    // "off".
    EXPECT_EQ(options->demo, "");
    EXPECT_EQ(options->consolePort, 0);

    // A trailing "--demo" with no value takes "engine", and a frame that was never asked for is
    // 1136x640.
    const auto defaults = parseHostOptions({"--record-touches", "out.txt", "--demo"}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->width, 1136);
    EXPECT_EQ(defaults->height, 640);
    // The seed is read as a truth value here, so it is present only when --seed was given.
    EXPECT_FALSE(defaults->seed);
    EXPECT_FALSE(defaults->fixedStep);
    EXPECT_EQ(defaults->recordTouches, "out.txt");
    EXPECT_EQ(defaults->demo, "engine");

    // With only a port given, the console listens on the loopback address 127.0.0.1.
    const auto widgets = parseHostOptions({"--demo", "widgets", "--console", "5678"}, error);
    ASSERT_TRUE(widgets) << error;
    EXPECT_EQ(widgets->demo, "widgets");
    EXPECT_EQ(widgets->consolePort, 5678);
    EXPECT_EQ(widgets->consoleAddress, "127.0.0.1");
    EXPECT_EQ(widgets->gameDemo, "");

    // IPv4 and IPv6 forms are both taken, including the any-address and a link-local one, and are
    // kept as written; --console-address may come before --console.
    for (const char* address : {"::1", "0.0.0.0", "192.168.1.10", "fe80::1"}) {
        const auto console = parseHostOptions({"--console-address", address, "--console", "5678"}, error);
        ASSERT_TRUE(console) << address << ": " << error;
        EXPECT_EQ(console->consoleAddress, address);
    }
    // The .png ending is matched without regard to case, and the name is kept as typed.
    const auto upperCase = parseHostOptions({"--screenshot", "Shot.PNG"}, error);
    ASSERT_TRUE(upperCase) << error;
    EXPECT_EQ(upperCase->screenshot, "Shot.PNG");

    // --demo-game fills gameDemo and leaves demo empty; giving both is refused in the refusal
    // cases below.
    const auto dressing = parseHostOptions({"--demo-game", "dressing", "--frames", "3"}, error);
    ASSERT_TRUE(dressing) << error;
    EXPECT_EQ(dressing->gameDemo, "dressing");
    EXPECT_EQ(dressing->demo, "");
}

// The frames every screen is laid out whole on are taken, the smallest and largest of each kind among
// them; a frame outside them is refused in one line naming the nearest laid-out frame of its shape (a
// portrait frame's turned on its side), its shape first brought within 4:3 to 16:9.
TEST(HostOptions, OnlyFramesTheGameIsLaidOutForAreTaken) {
    // Shape chooses which wording of the refusal a case expects, beyond the plain "nearest of its
    // shape".
    enum class Shape { Same, Squarer, Wider }; // the asked frame's against every one the game takes
    struct Case {
        const char* size;
        const char* nearest; // "" where the frame is taken
        Shape shape = Shape::Same;
    };
    // The first twelve frames are taken; each later one names the frame its refusal must point to.
    // For example, 480x321 is one pixel too high and points to 480x320, 2560x1080 is wider than
    // 16:9 and is brought to 1920x1080, and 1080x1920 is turned on its side to 1920x1080.
    const Case cases[] = {
        {"480x320", ""},
        {"569x320", ""},
        {"640x480", ""},
        {"800x480", ""},
        {"854x480", ""},
        {"1024x768", ""},
        {"1136x640", ""},
        {"1334x750", ""},
        {"1920x1080", ""},
        {"2048x1536", ""},
        {"2208x1242", ""},
        {"2208x1536", ""},
        {"400x300", "640x480"},
        {"479x320", "480x320"},
        {"570x320", "569x320"},
        {"480x321", "480x320"},
        {"640x360", "569x320"},
        {"638x480", "640x480"},
        {"600x600", "800x600", Shape::Squarer},
        {"855x480", "853x480"},
        {"2560x1080", "1920x1080", Shape::Wider},
        {"2209x1242", "2208x1242"},
        {"2048x1537", "2048x1536"},
        {"2560x1440", "2208x1242"},
        {"1x1", "640x480", Shape::Squarer},
        {"2147483647x1", "569x320", Shape::Wider},
        {"400x900", "853x480"},
        {"1080x1920", "1920x1080"},
    };
    // Every size here parses, because parseHostOptions accepts any well-formed frame; whether the
    // game is laid out for it is decided separately by frameRefusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string error;
        const auto options = parseHostOptions({"--size", c.size}, error);
        ASSERT_TRUE(options) << error;
        // An empty refusal means the frame is taken.
        const std::string refusal = frameRefusal(*options);
        if (*c.nearest == '\0') {
            EXPECT_EQ(refusal, "");
            continue;
        }
        const std::string asked = std::string("--size ") + c.size;
        const std::string laidOutFor = " is not a frame the game is laid out for (from 4:3 to 16:9, 480 to "
                                       "2208 pixels wide, and 320 or 480 to 1536 high); ";
        std::string why = laidOutFor + "the nearest of its shape is --size ";
        // The portrait wording is chosen before any shape wording, so any frame taller than wide
        // gets it; 400x900, for instance, is turned to 900x400 and points to 853x480.
        if (options->height > options->width) {
            why = " is taller than wide: the game is laid out for landscape frames; on its side, the nearest "
                  "it takes is --size ";
        } else if (c.shape == Shape::Squarer) {
            why = laidOutFor + "it is squarer than any frame the game is laid out for, and the nearest, at "
                               "4:3, is --size ";
        } else if (c.shape == Shape::Wider) {
            why = laidOutFor + "it is wider than any frame the game is laid out for, and the nearest, at "
                               "16:9, is --size ";
        }
        // The whole refusal is one line: the asked option, the reason, then the nearest frame.
        EXPECT_EQ(refusal, asked + why + c.nearest);
        std::string unused;
        // Each frame a refusal names is parsed in turn and must itself be refused by nothing, so
        // following the advice always lands on a taken frame.
        const auto nearest = parseHostOptions({"--size", c.nearest}, unused);
        ASSERT_TRUE(nearest);
        EXPECT_EQ(frameRefusal(*nearest), "") << c.nearest;
    }
}

// A round straight away, in the equipped weapon or a named one (any case), with or without the intro.
TEST(HostOptions, RoundPages) {
    // weapon -1 stands for the equipped weapon; a named weapon gives its index.
    struct Case {
        const char* page;
        int weapon;
        bool intro;
    };
    // Weapon names are matched in any case: "uzi" gives 4, "Paintball" gives 1 and "PISTOLS" gives
    // 0. The "intro" prefix turns the intro on.
    for (const Case& c : {Case{"round", -1, false}, Case{"intro", -1, true}, Case{"round:uzi", 4, false},
                          Case{"intro:Paintball", 1, true}, Case{"round:PISTOLS", 0, false}}) {
        std::string error;
        const auto options = parseHostOptions({"--demo-game", c.page}, error);
        ASSERT_TRUE(options) << c.page << ": " << error;
        // parseHostOptions keeps the page as text, and parseRoundDemo turns it into a weapon and
        // an intro flag.
        const std::optional<RoundDemoChoice> choice = parseRoundDemo(options->gameDemo);
        ASSERT_TRUE(choice) << c.page;
        EXPECT_EQ(choice->weaponMode, c.weapon) << c.page;
        EXPECT_EQ(choice->intro, c.intro) << c.page;
    }
}

// Asking for help ends the reading: what follows is not read, so it cannot be refused.
TEST(HostOptions, HelpEndsTheReading) {
    // In the third case, "-h" comes after another option and is followed by "--frames 0". On its
    // own, "--frames 0" would be refused; here it is never read.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--headless", "-h", "--frames", "0"}}) {
        std::string error;
        const auto options = parseHostOptions(arguments, error);
        ASSERT_TRUE(options) << arguments.back() << ": " << error;
        EXPECT_TRUE(options->help);
    }
    std::string error;
    // Without -h or --help the help flag stays off.
    EXPECT_FALSE(parseHostOptions({"--headless"}, error)->help);
}

// Each bad command line must fail, and the error must be its reason line, then a newline, then the
// full usage text.
TEST(HostOptions, BadOptionsAreRefusedWithAReason) {
    const std::string kNumericAddress =
        "--console-address needs a numeric IPv4 or IPv6 address, such as 127.0.0.1 or ::1";
    const std::string kPngName = "--screenshot needs a file name ending in .png";
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // A missing value gets the same reason as a bad one. --seed refuses a sign, a value past
    // 4294967295 and trailing letters. A console port must lie in 1 to 65535. A console address
    // must be numeric, so a host name such as localhost is refused, and an address given without
    // --console is refused. A screenshot needs some name before ".png".
    const Case cases[] = {
        {{"--frames", "0"}, "--frames needs a positive count"},
        {{"--frames"}, "--frames needs a positive count"},
        {{"--size"}, "--size needs WIDTHxHEIGHT in pixels"},
        {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295"},
        {{"--seed", "4294967296"}, "--seed needs a whole number from 0 to 4294967295"},
        {{"--seed", "12abc"}, "--seed needs a whole number from 0 to 4294967295"},
        {{"--touches"}, "--touches needs a file name"},
        {{"--record-touches", "a", "--touches", "b"},
         "--record-touches and --touches cannot be used together"},
        {{"--fast"}, "unknown option --fast"},
        {{"--demo", "game"}, "--demo takes engine or widgets"},
        {{"--demo-game", "store"}, "--demo-game takes dressing, service, round[:WEAPON] or intro[:WEAPON]"},
        {{"--demo-game"}, "--demo-game takes dressing, service, round[:WEAPON] or intro[:WEAPON]"},
        {{"--demo-game", "round:bow"},
         "--demo-game takes dressing, service, round[:WEAPON] or intro[:WEAPON]"},
        {{"--demo-game", "rounds"}, "--demo-game takes dressing, service, round[:WEAPON] or intro[:WEAPON]"},
        {{"--demo", "--demo-game", "dressing"}, "--demo and --demo-game cannot be used together"},
        {{"--console", "0"}, "--console needs a TCP port from 1 to 65535"},
        {{"--console", "65536"}, "--console needs a TCP port from 1 to 65535"},
        {{"--console", "5678", "--console-address", "abc"}, kNumericAddress},
        {{"--console", "5678", "--console-address", "999.1.1.1"}, kNumericAddress},
        {{"--console", "5678", "--console-address", "localhost"}, kNumericAddress},
        {{"--console", "5678", "--console-address", ""}, kNumericAddress},
        {{"--console-address", "::1"}, "--console-address needs --console PORT"},
        {{"--screenshot", "shot.jpg"}, kPngName},
        {{"--screenshot", "/home/player/.local/share/kovra/UserDefault.plist"}, kPngName},
        {{"--screenshot", ".png"}, kPngName},
        {{"--screenshot", "shots/.png"}, kPngName},
        {{"--screenshot", ""}, kPngName},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseHostOptions(c.arguments, error)) << c.error;
        // The usage is appended to every refusal in this list, unlike the --size refusals below.
        EXPECT_EQ(error, c.error + "\n" + hostUsage()) << "the usage follows";
    }
}

// A --size value that is no frame in pixels is one line naming a frame that is, without the usage, as a
// frame the game is not laid out for is.
TEST(HostOptions, ASizeThatIsNoFrameIsOneLineNamingOne) {
    // The sizes are a lone number, a zero frame, letters, a negative width, a missing height, a
    // missing width, three parts and exponent notation; none of them is WIDTHxHEIGHT in whole
    // pixels.
    for (const char* size : {"100", "0x0", "abc", "-640x480", "640x", "x480", "640x480x2", "1e3x640"}) {
        SCOPED_TRACE(size);
        std::string error;
        EXPECT_FALSE(parseHostOptions({"--size", size}, error));
        // This error has no usage after it and gives 1136x640 as the example frame.
        EXPECT_EQ(error, std::string("--size ") + size +
                             " is not WIDTHxHEIGHT in whole pixels, such as --size 1136x640");
    }
}

} // namespace
} // namespace kovra
