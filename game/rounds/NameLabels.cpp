// A player's name kept readable: the scale's floor and the break onto more lines.
#include "game/rounds/NameLabels.h"

#include "engine/scene/Director.h"
#include "game/rounds/NodeBoxes.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/ShortenedText.h"

#include <algorithm>
#include <functional>
#include <string>

using namespace kovra;

namespace {

float framePixelsPerPoint() {
    const GLView* view = Director::getInstance()->getOpenGLView();
    return view != nullptr ? view->getScaleY() : 1.0f;
}

using Fits = std::function<bool(const std::string&)>;

// The end of the most whole words of the name that fit; 0 when the first does not.
std::size_t wordsThatFit(const std::string& name, const Fits& fits) {
    std::size_t end = 0;
    while (end < name.size()) {
        const std::size_t space = name.find(' ', end + 1);
        const std::size_t candidate = space == std::string::npos ? name.size() : space;
        if (!fits(name.substr(0, candidate))) {
            break;
        }
        end = candidate;
    }
    return end;
}

// The end of the most letters of the name that fit; one at the least.
std::size_t lettersThatFit(const std::string& name, const Fits& fits) {
    std::size_t end = 0;
    for (const std::size_t at : letterEnds(name)) {
        if (end > 0 && !fits(name.substr(0, at))) {
            break;
        }
        end = at;
    }
    return end;
}

} // namespace

float readableNameScale(Label* name, float scale) {
    return std::max(scale, factorToLeastCapitals(capitalHeight(name) * framePixelsPerPoint()));
}

bool wrapNameToWidth(Label* label, const std::string& name, float width, int lines) {
    label->setMaxLineWidth(0);
    const Fits fits = [label, width](const std::string& line) {
        label->setString(line);
        return boxWidth(label) <= width;
    };
    std::string shown;
    std::string rest = name;
    for (int line = 1; line < lines && !fits(rest); ++line) {
        const std::size_t words = wordsThatFit(rest, fits);
        const std::size_t end = words > 0 ? words : lettersThatFit(rest, fits);
        const std::size_t next = rest.find_first_not_of(' ', end);
        shown += rest.substr(0, end);
        rest = next == std::string::npos ? "" : rest.substr(next);
        if (rest.empty()) {
            label->setString(shown);
            return true;
        }
        shown += "\n";
    }
    const std::string last = shortenedToFit(rest, fits);
    label->setString(shown + last);
    return last == rest;
}
