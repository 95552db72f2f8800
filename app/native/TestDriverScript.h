// The test driver's script (KOVRA_TEST_DRIVER): one command a line, run in order, each waiting at most
// the script's timeout for what it needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The running scene's kind as the driver tells them apart.
enum class DriverScene { FrontEnd, Round, Match };

enum class DriverButton { Ok, No };

// One line of the script:
//   timeout SECONDS          bound of every later wait (default 30)
//   result PATH              where test-result.json goes (KOVRA_TEST_RESULT, when set, wins)
//   wait frontend|round|match
//   state N                  the front end's change to page or action N (0 to 16)
//   tap TAG[/TAG...]         a tap at the centre of the shown node, found by child tags from the scene,
//                            once it has faded in and no popup or card stands over it
//   popup ok|no [TITLE]      waits for a shown popup (titled so) and presses the button
//   answer ok|no|off         from now on every shown popup is answered with the button (or its only one),
//                            and every card that comes up unasked (an advertisement, the rating prompt)
//                            is closed
//   key escape               presses Escape, the back key, and releases it the next frame
//   bot REACTION STOP        shoots each enemy REACTION seconds after it steps out, until STOP seconds
//                            of a round's waves have passed
//   settle                   waits until the round or match has settled, then writes the result
//   sleep SECONDS
//   loop                     starts the script over
//   quit                     ends the program
struct DriverCommand {
    enum class Kind { Timeout, Result, Wait, State, Tap, Popup, Answer, Key, Bot, Settle, Sleep, Loop, Quit };
    Kind kind = Kind::Quit;
    int line = 0;             // in the script, from 1
    double seconds = 0.0;     // timeout, sleep; the bot's reaction time
    double stopSeconds = 0.0; // the bot's play time
    int number = 0;           // the state
    std::vector<int> tags;    // the tap's path
    DriverScene scene = DriverScene::FrontEnd;
    std::optional<DriverButton> button; // popup, answer (nothing: answering off)
    std::string text;                   // the result path; the popup's title (empty: any)
};

struct DriverScript {
    std::string name; // the file, for messages
    std::vector<DriverCommand> commands;
};

// The commands of a whole script; "#" starts a comment line, empty lines are skipped. Nothing when a
// line breaks a rule, with "NAME:LINE: problem" in error.
std::optional<DriverScript> parseDriverScript(std::string_view text, const std::string& name,
                                              std::string& error);
// The same for a file; a file that cannot be read is an error too.
std::optional<DriverScript> readDriverScript(const std::string& path, std::string& error);

} // namespace kovra
