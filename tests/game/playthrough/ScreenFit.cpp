// The screen-fit check: the rules a readable screen keeps, over what the screen shows.
#include "tests/game/playthrough/ScreenFit.h"

#include "app/native/overlay/ScreenContents.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <sstream>

namespace kovra::test {
namespace {

using Contents = ScreenContents;
using Kind = ScreenContents::PictureKind;

// The art's edges are antialiased: a box may reach this far past what is drawn.
constexpr float kSlack = 1.0f;

// The overlap of two boxes deeper than the slack both ways.
bool overlap(const Rect& a, const Rect& b) {
    const float width = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
    const float height = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
    return width > kSlack && height > kSlack;
}

bool inside(const Rect& box, const Rect& area) {
    return box.getMinX() >= area.getMinX() - kSlack && box.getMinY() >= area.getMinY() - kSlack &&
           box.getMaxX() <= area.getMaxX() + kSlack && box.getMaxY() <= area.getMaxY() + kSlack;
}

bool isAncestor(const Node* ancestor, const Node* node) {
    for (const Node* n = node->getParent(); n != nullptr; n = n->getParent()) {
        if (n == ancestor) {
            return true;
        }
    }
    return false;
}

std::string describe(const Rect& box) {
    std::ostringstream out;
    out << "(" << box.getMinX() << ", " << box.getMinY() << ")-(" << box.getMaxX() << ", " << box.getMaxY()
        << ")";
    return out.str();
}

// ---- The overlaps the design means ----
//
// Two labels never overlap, and side by side they do not touch. A label lies over a picture only in
// these cases:
// - the picture is its own background: a button or an icon that holds the label (a price on its
//   store tile, a button's own text). Figures hold their players' names but are no background;
// - a button's caption hangs under it: centred below the button, it reaches at most a tenth of the
//   button's height into its box, where the art draws the button's shadow;
// - a coin stands for the letter C of a coin count: it covers that C and meets no other letter;
// - a notice may stand over a figure of the game for the seconds it lasts, never over a text, a
//   button or an icon.

constexpr float kCaptionReach = 0.1f; // of the button's height
// Side by side, two texts closer than this share of their printed height touch: their outlines run
// into one another (a space of our font is about three times as wide).
constexpr float kLeastGap = 0.12f;

// Whether the round coin drawn in its box covers the whole of the other box.
bool roundCovers(const Rect& coin, const Rect& box) {
    const float radius = std::min(coin.size.width, coin.size.height) / 2 + kSlack;
    const Vec2 centre(coin.getMidX(), coin.getMidY());
    for (const Vec2 corner : {Vec2(box.getMinX(), box.getMinY()), Vec2(box.getMinX(), box.getMaxY()),
                              Vec2(box.getMaxX(), box.getMinY()), Vec2(box.getMaxX(), box.getMaxY())}) {
        if (corner.distance(centre) > radius) {
            return false;
        }
    }
    return true;
}

bool captionUnder(const Contents::Text& text, const Contents::Picture& button) {
    const Rect& box = button.box;
    return button.kind == Kind::Button && text.box.getMidX() > box.getMinX() &&
           text.box.getMidX() < box.getMaxX() && text.box.getMidY() < box.getMinY() &&
           text.box.getMaxY() <= box.getMinY() + kCaptionReach * box.size.height;
}

// The C a coin covers: the label's letter C whose middle lies under the coin.
const Contents::Letter* coveredC(const Contents::Picture& coin, const Contents::Text& text) {
    for (const Contents::Letter& letter : text.letters) {
        if (letter.character == u'C' &&
            coin.box.containsPoint(Vec2(letter.box.getMidX(), letter.box.getMidY()))) {
            return &letter;
        }
    }
    return nullptr;
}

bool coinStandsForItsC(const Contents::Picture& coin, const Contents::Text& text) {
    const Contents::Letter* c = coveredC(coin, text);
    return c != nullptr &&
           std::none_of(text.letters.begin(), text.letters.end(), [&](const Contents::Letter& letter) {
               return &letter != c && letter.printed && overlap(letter.box, coin.box);
           });
}

bool meantToOverlap(const Contents::Text& text, const Contents::Picture& picture) {
    if (picture.kind != Kind::Figure && isAncestor(picture.node, text.node)) {
        return true;
    }
    if (text.layer == Contents::kNotice && picture.kind == Kind::Figure) {
        return true;
    }
    return captionUnder(text, picture) || (picture.kind == Kind::Coin && coinStandsForItsC(picture, text));
}

// ---- The rules ----

class Rules {
public:
    explicit Rules(const Contents& contents) : _contents(contents) {}

    std::vector<std::string> faults() {
        checkTexts();
        checkPictures();
        return std::move(_faults);
    }

private:
    void checkInside(const Contents::Shown& shown) {
        const Rect area = Contents::visibleArea();
        if (!inside(shown.box, area)) {
            _faults.push_back(shown.name + " at " + describe(shown.box) + " leaves the visible area " +
                              describe(area));
        }
    }

    void checkTexts() {
        const std::vector<Contents::Text>& texts = _contents.texts();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const Contents::Text& text = texts[i];
            if (_contents.covered(text)) {
                continue;
            }
            checkInside(text);
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                if (!_contents.covered(texts[j])) {
                    checkApart(text, texts[j]);
                }
            }
            for (const Contents::Picture& picture : _contents.pictures()) {
                if (!_contents.covered(picture) && overlap(text.box, picture.box) &&
                    !meantToOverlap(text, picture)) {
                    _faults.push_back(text.name + " at " + describe(text.box) + " lies over " + picture.name +
                                      " at " + describe(picture.box));
                }
            }
        }
    }

    // Two texts never overlap, and side by side they do not touch.
    void checkApart(const Contents::Text& a, const Contents::Text& b) {
        if (overlap(a.box, b.box)) {
            _faults.push_back(a.name + " overlaps " + b.name + " at " + describe(a.box));
            return;
        }
        const float height = std::min(a.box.size.height, b.box.size.height);
        const float shared =
            std::min(a.box.getMaxY(), b.box.getMaxY()) - std::max(a.box.getMinY(), b.box.getMinY());
        const float gap =
            std::max(a.box.getMinX(), b.box.getMinX()) - std::min(a.box.getMaxX(), b.box.getMaxX());
        if (shared > height / 2 && gap < kLeastGap * height) {
            _faults.push_back(a.name + " and " + b.name + " touch: " + std::to_string(gap) + " apart at " +
                              describe(a.box));
        }
    }

    // Each inside the area; a coin hides the whole of its C, or the C is not printed.
    void checkPictures() {
        for (const Contents::Picture& picture : _contents.pictures()) {
            if (_contents.covered(picture)) {
                continue;
            }
            checkInside(picture);
            if (picture.kind == Kind::Coin) {
                checkCoin(picture);
            }
        }
    }

    void checkCoin(const Contents::Picture& coin) {
        const Contents::Letter* c = nullptr;
        for (const Contents::Text& text : _contents.texts()) {
            c = c != nullptr ? c : coveredC(coin, text);
        }
        if (c == nullptr) {
            _faults.push_back(coin.name + " at " + describe(coin.box) + " covers no letter C");
            return;
        }
        if (c->printed && !roundCovers(coin.box, c->box)) {
            _faults.push_back(coin.name + " at " + describe(coin.box) + " leaves its C at " +
                              describe(c->box) + " showing beside it");
        }
    }

    const Contents& _contents;
    std::vector<std::string> _faults;
};

} // namespace

std::vector<std::string> screenFitFaults() {
    return Rules(ScreenContents::ofScreen(true)).faults();
}

} // namespace kovra::test
