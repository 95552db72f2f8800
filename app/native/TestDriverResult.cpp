// Writing the test driver's result as JSON.
#include "app/native/TestDriverResult.h"

#include "app/native/desktop/JsonText.h"

#include <sstream>

namespace kovra {
namespace {

// These are JSON's literals for a bool.
const char* jsonBool(bool value) {
    return value ? "true" : "false";
}

// The outfit becomes a one-line object with its seven fields in a fixed order, values unquoted.
std::string outfitJson(const EquippedItems& outfit) {
    std::ostringstream out;
    out << "{\"weapon\": " << outfit.weapon << ", \"shoes\": " << outfit.shoes
        << ", \"face\": " << outfit.face << ", \"hat\": " << outfit.hat << ", \"glasses\": " << outfit.glasses
        << ", \"hair\": " << outfit.hair << ", \"torso\": " << outfit.torso << "}";
    return out.str();
}

// Every entry but the first is preceded by ", ", and an empty vector gives "[]".
void writeFigures(std::ostream& out, const std::vector<MatchStandingFigure>& figures) {
    out << "[";
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const MatchStandingFigure& figure = figures[i];
        out << (i > 0 ? ", " : "") << "{\"playerId\": " << jsonQuoted(figure.playerId)
            << ", \"alias\": " << jsonQuoted(figure.alias) << ", \"outfit\": " << outfitJson(figure.outfit)
            << ", \"wins\": " << figure.wins << "}";
    }
    out << "]";
}

// The lines follow the same pattern as the figures, with alive written as a JSON bool.
void writeLines(std::ostream& out, const std::vector<MatchStandingLine>& lines) {
    out << "[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const MatchStandingLine& line = lines[i];
        out << (i > 0 ? ", " : "") << "{\"playerId\": " << jsonQuoted(line.playerId)
            << ", \"alias\": " << jsonQuoted(line.alias) << ", \"score\": " << line.score
            << ", \"bestScore\": " << line.bestScore << ", \"alive\": " << jsonBool(line.alive) << "}";
    }
    out << "]";
}

// The flags and numbers come first, then figures and lines, each on its own indented line.
void writeMatch(std::ostream& out, const MatchStanding& match) {
    out << "{\"lobbyShown\": " << jsonBool(match.lobbyShown)
        << ", \"countdownStarted\": " << jsonBool(match.countdownStarted)
        << ", \"matchRunning\": " << jsonBool(match.matchRunning)
        << ", \"localFinished\": " << jsonBool(match.localFinished)
        << ", \"resultSettled\": " << jsonBool(match.resultSettled) << ", \"place\": " << match.place
        << ", \"localScore\": " << match.localScore << ", \"coinMultiplier\": " << match.coinMultiplier
        << ", \"matchBonus\": " << match.matchBonus << ",\n    \"figures\": ";
    writeFigures(out, match.figures);
    out << ",\n    \"lines\": ";
    writeLines(out, match.lines);
    out << "}";
}

} // namespace

// kResultSignature already opens the object and names the "scene" key, so the quoted scene follows
// it directly. That fixed start is what resultRefusal looks for to tell a result file from any
// other.
std::string formatDriverResult(const DriverResult& result) {
    std::ostringstream out;
    out << kResultSignature << jsonQuoted(result.scene) << ",\n  \"error\": " << jsonQuoted(result.error)
        << ",\n  \"score\": " << result.score << ",\n  \"title\": " << jsonQuoted(result.title)
        << ",\n  \"rank\": " << jsonQuoted(result.rank) << ",\n  \"countdownBeganMs\": ";
    // It is null when the driver never saw a match countdown begin.
    if (result.countdownBeganMs) {
        out << *result.countdownBeganMs;
    } else {
        out << "null";
    }
    out << ",\n  \"saves\": {";
    const char* separator = "";
    // std::map yields its keys sorted as strings, so c1, l10, l11, l6, l8, l9 come out in that
    // order.
    for (const auto& [key, value] : result.saves) {
        out << separator << jsonQuoted(key) << ": " << value;
        separator = ", ";
    }
    out << "},\n  \"match\": ";
    // It is null for a plain round and for a run that gave up outside a match.
    if (result.match) {
        writeMatch(out, *result.match);
    } else {
        out << "null";
    }
    out << "\n}\n";
    return out.str();
}

} // namespace kovra
