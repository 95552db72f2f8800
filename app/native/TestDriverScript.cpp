// Reading the test driver's script.
#include "app/native/TestDriverScript.h"

#include "app/native/ScriptText.h"
#include "game/shell/FrontEndStates.h"

#include <cmath>

namespace kovra {
namespace {

using Kind = DriverCommand::Kind;
using Fields = std::vector<std::string_view>;

// The longest wait or play time a script may ask for: an hour.
constexpr double kLongestSeconds = 3600.0;

// The usage is the text after the name in the error for a wrong argument count, as in "expected
// bot REACTION STOP, found 1 argument".
struct CommandName {
    std::string_view name;
    Kind kind;
    std::string_view usage; // the fields after the name
};

constexpr CommandName kCommandNames[] = {
    {"timeout", Kind::Timeout, "SECONDS"},
    {"result", Kind::Result, "PATH"},
    {"wait", Kind::Wait, "frontend|round|match"},
    {"state", Kind::State, "N"},
    {"tap", Kind::Tap, "TAG[/TAG...]"},
    {"popup", Kind::Popup, "ok|no [TITLE]"},
    {"answer", Kind::Answer, "ok|no|off"},
    {"key", Kind::Key, "escape"},
    {"bot", Kind::Bot, "REACTION STOP"},
    {"settle", Kind::Settle, ""},
    {"sleep", Kind::Sleep, "SECONDS"},
    {"loop", Kind::Loop, ""},
    {"quit", Kind::Quit, ""},
};

// The search is linear and matches names exactly, including case; an unknown name gives null.
const CommandName* commandNamed(std::string_view name) {
    for (const CommandName& entry : kCommandNames) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// The text is wrapped as it stands, with nothing inside escaped.
std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Seconds from 0 to an hour; the problem, or empty.
std::string readSeconds(std::string_view field, double& seconds) {
    // It rejects text that is not a number, NaN, infinities, negatives and anything over an hour;
    // 0 and 3600 themselves are accepted.
    if (!parseScriptNumber(field, seconds) || !std::isfinite(seconds) || seconds < 0 ||
        seconds > kLongestSeconds) {
        return quoted(field) + " is not a number of seconds from 0 to 3600";
    }
    return {};
}

std::string readScene(std::string_view field, DriverScene& scene) {
    if (field == "frontend") {
        scene = DriverScene::FrontEnd;
    } else if (field == "round") {
        scene = DriverScene::Round;
    } else if (field == "match") {
        scene = DriverScene::Match;
    } else {
        return "unknown scene " + quoted(field) + " (frontend, round or match)";
    }
    return {};
}

// Only "answer" allows "off", which clears the button so the driver stops answering popups.
std::string readButton(std::string_view field, std::optional<DriverButton>& button, bool offAllowed) {
    if (field == "ok") {
        button = DriverButton::Ok;
    } else if (field == "no") {
        button = DriverButton::No;
    } else if (offAllowed && field == "off") {
        button.reset();
    } else {
        return "unknown button " + quoted(field) + (offAllowed ? " (ok, no or off)" : " (ok or no)");
    }
    return {};
}

// Tags are appended to what the command holds. For "9862/1", the first pass reads 9862 and moves
// to 5, the second reads 1 and moves to 7, past the size of 6, and the loop ends.
std::string readTags(std::string_view field, std::vector<int>& tags) {
    std::size_t at = 0;
    while (at <= field.size()) {
        const std::size_t end = std::min(field.find('/', at), field.size());
        int tag = 0;
        if (!parseScriptNumber(field.substr(at, end - at), tag)) {
            return quoted(field) + " is not a path of whole-number tags such as 9862/1";
        }
        tags.push_back(tag);
        at = end + 1;
    }
    return {};
}

// The rest of the line after the first n fields, spaces inside kept.
std::string restAfter(std::string_view line, const Fields& fields, std::size_t n) {
    // The fields must be views into this very line, because their offsets come from pointer
    // differences. The span runs from field n's start to the last field's end. For "popup ok Game
    // Over" with n of 2, this gives "Game  Over".
    if (fields.size() <= n) {
        return {};
    }
    const std::size_t begin = static_cast<std::size_t>(fields[n].data() - line.data());
    const std::size_t end =
        static_cast<std::size_t>(fields.back().data() + fields.back().size() - line.data());
    return std::string(line.substr(begin, end - begin));
}

// The fields after the name, read into the command; the problem, or empty.
std::string readArguments(std::string_view line, const Fields& fields, DriverCommand& command) {
    // readCommand has already checked the argument count, so every field read here exists.
    switch (command.kind) {
    case Kind::Timeout:
    case Kind::Sleep:
        return readSeconds(fields[1], command.seconds);
    case Kind::Result:
        command.text = fields[1];
        return {};
    case Kind::Wait:
        return readScene(fields[1], command.scene);
    case Kind::State:
        // The number must also be a state the front end knows, or the line is refused.
        if (!parseScriptNumber(fields[1], command.number) || !isFrontEndState(command.number)) {
            return "the state " + quoted(fields[1]) + " is not a front-end state from 0 to 16";
        }
        return {};
    case Kind::Tap:
        return readTags(fields[1], command.tags);
    case Kind::Popup:
        // The title is every field after the button. An empty title lets the driver press on
        // whichever popup is shown.
        command.text = restAfter(line, fields, 2);
        return readButton(fields[1], command.button, false);
    case Kind::Answer:
        return readButton(fields[1], command.button, true);
    case Kind::Key:
        return fields[1] == "escape" ? "" : "unknown key " + quoted(fields[1]) + " (escape)";
    case Kind::Bot: {
        // The reaction time is read first, and its problem, if any, is the one reported.
        std::string problem = readSeconds(fields[1], command.seconds);
        return problem.empty() ? readSeconds(fields[2], command.stopSeconds) : problem;
    }
    case Kind::Settle:
    case Kind::Loop:
    case Kind::Quit:
        return {};
    }
    return {};
}

// How many fields the command takes after its name: at least, at most.
std::pair<std::size_t, std::size_t> argumentCount(Kind kind) {
    // "popup" takes the button plus up to 63 words of title.
    switch (kind) {
    case Kind::Settle:
    case Kind::Loop:
    case Kind::Quit:
        return {0, 0};
    case Kind::Bot:
        return {2, 2};
    case Kind::Popup:
        return {1, 64};
    default:
        return {1, 1};
    }
}

// The problem with one command line, or empty when it is a good command.
std::string readCommand(std::string_view line, DriverCommand& command) {
    // Blank and comment lines are skipped before this is called, so fields[0] exists.
    const Fields fields = scriptFields(line);
    const CommandName* name = commandNamed(fields[0]);
    if (name == nullptr) {
        return "unknown command " + quoted(fields[0]);
    }
    command.kind = name->kind;
    const auto [least, most] = argumentCount(name->kind);
    // The count of given fields leaves out the name.
    const std::size_t given = fields.size() - 1;
    if (given < least || given > most) {
        return std::string("expected ") + std::string(name->name) +
               (name->usage.empty() ? "" : " " + std::string(name->usage)) + ", found " +
               std::to_string(given) + (given == 1 ? " argument" : " arguments");
    }
    return readArguments(line, fields, command);
}

} // namespace

std::optional<DriverScript> parseDriverScript(std::string_view text, const std::string& name,
                                              std::string& error) {
    DriverScript script;
    script.name = name;
    // The lambda's non-empty return is the problem with that line. A line whose first field starts
    // with '#' is a comment, and a command with a problem is never added.
    const bool read = checkScriptLines(text, name, error, [&](std::string_view line, int lineNumber) {
        const Fields fields = scriptFields(line);
        if (fields.empty() || fields.front().front() == '#') {
            return std::string();
        }
        DriverCommand command;
        command.line = lineNumber;
        std::string problem = readCommand(line, command);
        if (problem.empty()) {
            script.commands.push_back(std::move(command));
        }
        return problem;
    });
    if (!read) {
        return std::nullopt;
    }
    // A script of only blank or comment lines is refused.
    if (script.commands.empty()) {
        error = name + ": the script holds no command";
        return std::nullopt;
    }
    return script;
}

std::optional<DriverScript> readDriverScript(const std::string& path, std::string& error) {
    const std::optional<std::string> text = readScriptFile(path, error);
    // The path also serves as the script's name in errors and log lines.
    return text ? parseDriverScript(*text, path, error) : std::nullopt;
}

} // namespace kovra
