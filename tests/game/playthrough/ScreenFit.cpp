// The screen-fit check: the rules a readable screen keeps, over what the screen shows.
#include "tests/game/playthrough/ScreenFit.h"

#include "engine/scene/Label.h"
#include "engine/scene/LabelAtlas.h"
#include "game/shell/ButtonWordCapitals.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/ShortenedText.h"
#include "game/shell/TextContrast.h"
#include "tests/game/playthrough/TextGround.h"
#include "tests/support/LayoutContents.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iterator>
#include <sstream>

namespace kovra::test {
namespace {

using Contents = LayoutContents;
using Kind = ScreenContents::PictureKind;

// ---- Geometry ----

// The art's edges are antialiased: a box may reach this far past what is drawn.
constexpr float kSlack = 1.0f;
// Sizes the art records and the rule they were made by may differ by float rounding.
constexpr float kRounding = 1e-3f;

// The overlap of two boxes deeper than the slack both ways.
bool overlap(const Rect& a, const Rect& b) {
    const float width = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
    const float height = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
    return width > kSlack && height > kSlack;
}

// Inside the area with that much room to spare at each edge; with none, the box may reach past the
// area by the slack.
bool inside(const Rect& box, const Rect& area, float room = -kSlack) {
    return box.getMinX() >= area.getMinX() + room && box.getMinY() >= area.getMinY() + room &&
           box.getMaxX() <= area.getMaxX() - room && box.getMaxY() <= area.getMaxY() - room;
}

// Wholly beside, above or below the area, with that much room between them.
bool clearOf(const Rect& box, const Rect& area, float room) {
    return box.getMaxX() + room <= area.getMinX() || box.getMinX() >= area.getMaxX() + room ||
           box.getMaxY() + room <= area.getMinY() || box.getMinY() >= area.getMaxY() + room;
}

// Where two boxes meet: their overlap, or the gap between them, at least the slack wide each way.
Rect between(const Rect& a, const Rect& b) {
    const float left = std::max(a.getMinX(), b.getMinX());
    const float right = std::min(a.getMaxX(), b.getMaxX());
    const float bottom = std::max(a.getMinY(), b.getMinY());
    const float top = std::min(a.getMaxY(), b.getMaxY());
    return Rect(std::min(left, right), std::min(bottom, top), std::max(std::abs(right - left), kSlack),
                std::max(std::abs(top - bottom), kSlack));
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

std::string describe(Color3B colour) {
    std::ostringstream out;
    out << "(" << static_cast<int>(colour.r) << ", " << static_cast<int>(colour.g) << ", "
        << static_cast<int>(colour.b) << ")";
    return out.str();
}

std::string rounded(float value) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << value;
    return out.str();
}

// ---- What a text needs to be read ----
//
// - Room: two texts stand at least a third of the shorter one's height apart, side by side and one
//   above the other (a space of our font is about that wide), and a text keeps that much room from
//   the window's edges and from the edges of what holds it. Closer, the letters' outlines run into
//   one another, into the line beside them or off the screen's edge.
// - Size: its capitals stand at least 9 pixels of the frame tall, as its face draws them: what a
//   player reads of its size (a line's height and a letter's cell also hold the room for descenders,
//   accents and the outline). Its lower case is then about 7 pixels, the height of the smallest pixel
//   fonts (5 by 7) that keep every letter apart; under that the bold face closes their openings.
// - Contrast: its face stands out at least 3:1 from the colour drawn under each letter (the mean of
//   the frame drawn without texts), the contrast the web's accessibility guidelines ask of large or
//   bold text.
// - One size: texts read together as one list (the leaderboard's rows, the lobby's names and wins
//   lines) stand at one size.
// - Most of itself: a long value shortened to its room (a player's name in the lobby or on a match's
//   result line) keeps more than half its letters, enough to tell it from another; and it is shortened
//   only once it stands at the least size a player reads: drawn larger, it could show more of itself.
//   The smallest frame draws such names at that size, so no larger one shows less of a name.

constexpr float kLeastGap = 1.0f / 3.0f; // of the shorter text's height
// Texts read as one list (rows, names with their lines) stand at one size: none smaller than this share
// of the tallest, as a player reads a smaller one as a lesser line.
constexpr float kOneSize = 0.8f;
constexpr float kLeastCapitalPixels = 9.0f;
// Capitals within this factor of the least stand at the least size, float rounding allowed for.
constexpr float kAtTheLeast = 1.01f;
constexpr float kLeastContrast = 3.0f;
// A control that is not open yet (the alerts switch before enough rounds) is shown faded to less than
// this share of its opacity, caption and all: it is glimpsed, not read, and needs no contrast, as the
// guidelines leave inactive controls out.
constexpr float kDimmed = 0.5f;

// The letters a value prints (UTF-8): not its spaces or line breaks.
std::size_t printedLetters(const std::string& value) {
    std::size_t letters = 0;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        letters += (byte & 0xC0) != 0x80 && c != ' ' && c != '\n' ? 1 : 0;
    }
    return letters;
}

// The letters a value prints, without its spaces and line breaks: the same for a value broken onto
// lines.
std::string printedOnly(const std::string& value) {
    std::string letters;
    std::copy_if(value.begin(), value.end(), std::back_inserter(letters),
                 [](char c) { return c != ' ' && c != '\n'; });
    return letters;
}

// The height of the text's tallest printed letter.
float letterHeight(const Contents::Text& text) {
    float tallest = 0.0f;
    for (const Contents::Letter& letter : text.letters) {
        if (letter.printed) {
            tallest = std::max(tallest, letter.box.size.height);
        }
    }
    return tallest;
}

// The director's statistics, which the engine sets in the screen's corner: they keep inside it.
bool pinnedToCorner(const Contents::Text& text) {
    return dynamic_cast<const LabelAtlas*>(text.node) != nullptr;
}

// The face as drawn over the ground: a faded text shows the ground through it.
Color3B blended(Color3B face, Color3B ground, float alpha) {
    const auto mix = [alpha](uint8_t over, uint8_t under) {
        return static_cast<uint8_t>(std::lround(alpha * over + (1.0f - alpha) * under));
    };
    return Color3B(mix(face.r, ground.r), mix(face.g, ground.g), mix(face.b, ground.b));
}

// ---- The overlaps the design means ----
//
// Two labels never overlap. A text stands on a picture only when the picture holds it, and then it
// keeps inside the picture (a frame's border included) with room to spare:
// - a button, icon, tile or notice holds the texts that are its own (a button's own text, a notice's
//   words). Figures hold their players' names but are no background. A text it holds may also hang
//   wholly clear of it with the same room (a price under its store tile); across its edge, the edge's
//   line runs through the letters;
// - a frame (the store window, a popup's panel, a system view's panel, the share picture's frame) holds
//   what its layer draws on it, under or over its border. What another layer draws keeps off a popup's
//   or a system view's panel, which a player reads whole; over a page's own frame it stands as over
//   the page's backdrop, and keeps off what the frame holds.
// A text stands over a picture that does not hold it only in these cases:
// - a button's caption hangs under it: centred below the button, it reaches at most a tenth of the
//   button's height into its box, where the art draws the button's shadow;
// - a coin stands for the letter C of a coin count: it covers that C and meets no other letter;
// - a notice may stand over a figure of the game for the seconds it lasts, never over a text, a
//   button, an icon (the title logo among them), a panel or a figure of a round in play.
// Pictures keep apart in the same way: a picture lies inside the picture or frame that holds it; a
// notice may stand over a figure that is not in play, and a sign that passes in a moment (a reaction
// grade) over any figure; and a button may stand on a frame's corner (below).

constexpr float kCaptionReach = 0.1f; // of the button's height

bool isFigure(const Contents::Picture& picture) {
    return picture.kind == Kind::Figure || picture.kind == Kind::InPlay;
}

bool holds(const Contents::Picture& picture, const Contents::Shown& shown) {
    return !isFigure(picture) && isAncestor(picture.node, shown.node);
}

bool standsOn(const Contents::Shown& shown, const Contents::Frame& frame) {
    return frame.layer == shown.layer && overlap(frame.box, shown.box);
}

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
    if (text.layer == Contents::kNotice && picture.kind == Kind::Figure) {
        return true;
    }
    return captionUnder(text, picture) || (picture.kind == Kind::Coin && coinStandsForItsC(picture, text));
}

// A corner button: a button set over a frame's corner, its middle on the border both across and up
// (the store's back and buy buttons), covers that corner of the border by design.
bool onCorner(const Contents::Picture& button, const Contents::Frame& frame) {
    const float x = button.box.getMidX();
    const float y = button.box.getMidY();
    const bool acrossOnBorder = (x >= frame.box.getMinX() && x <= frame.inner.getMinX()) ||
                                (x >= frame.inner.getMaxX() && x <= frame.box.getMaxX());
    const bool upOnBorder = (y >= frame.box.getMinY() && y <= frame.inner.getMinY()) ||
                            (y >= frame.inner.getMaxY() && y <= frame.box.getMaxY());
    return button.kind == Kind::Button && acrossOnBorder && upOnBorder;
}

bool meantToOverlap(const Contents::Picture& a, const Contents::Picture& b) {
    const auto passesOverFigure = [](const Contents::Picture& sign, const Contents::Picture& figure) {
        return (sign.kind == Kind::Notice && figure.kind == Kind::Figure) ||
               (sign.kind == Kind::Passing && isFigure(figure));
    };
    return passesOverFigure(a, b) || passesOverFigure(b, a);
}

// Rules and lines the scene draws: a shape as thick as a text's capitals or thicker is ground it may
// stand on (its contrast is checked); a thinner one runs through the letters and joins their strokes,
// unless it passes under a text that has an outline of its own, which sets the letters off from it (a
// title set on its rule). A line of another layer is a panel's border, which the frames' rule keeps
// texts off, or lies under a notice's plate.

bool thinnerThanCapitals(const Contents::Line& line, const Contents::Text& text) {
    return std::min(line.box.size.width, line.box.size.height) < Contents::capitalHeight(text);
}

bool setOffByOutline(const Contents::Line& line, const Contents::Text& text) {
    const auto* pair = dynamic_cast<const DoubleLabel*>(text.node->getParent());
    return pair != nullptr && pair->mainLabel == text.node && line.order < text.order;
}

bool crosses(const Contents::Line& line, const Contents::Text& text) {
    return line.layer == text.layer && thinnerThanCapitals(line, text) && !setOffByOutline(line, text);
}

// ---- The rules ----

class Rules {
public:
    // Texts keep their room from the edges of what is shown when asked; else only stay inside.
    Rules(const Contents& contents, const TextGround& ground, bool roomFromEdges)
        : _contents(contents), _ground(ground), _roomFromEdges(roomFromEdges) {}

    std::vector<std::string> faults() {
        checkTexts();
        checkLists();
        checkShortened();
        checkPaintedWords();
        checkBadges();
        checkPictures();
        return std::move(_faults);
    }

private:
    // Where the two meet is seen: not under a panel drawn over the first of them.
    bool seenTogether(const Contents::Shown& a, const Contents::Shown& b) const {
        return !_contents.covered(between(a.box, b.box), std::min(a.order, b.order));
    }

    void checkInside(const Contents::Shown& shown, float room) {
        const Rect& area = _contents.area();
        if (!inside(shown.box, area)) {
            _faults.push_back(shown.name + " at " + describe(shown.box) + " leaves the visible area " +
                              describe(area));
        } else if (!inside(shown.box, area, room)) {
            _faults.push_back(shown.name + " at " + describe(shown.box) + " keeps less than " +
                              rounded(room) + " from the edge of the visible area " + describe(area));
        }
    }

    // Seen at all: not wholly under panels drawn over it.
    bool seen(const Contents::Shown& shown) const { return !_contents.covered(shown.box, shown.order); }

    // ---- Texts ----

    void checkTexts() {
        const std::vector<Contents::Text>& texts = _contents.texts();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const Contents::Text& text = texts[i];
            if (!seen(text)) {
                continue;
            }
            checkInside(text,
                        _roomFromEdges && !pinnedToCorner(text) ? kLeastGap * letterHeight(text) : -kSlack);
            checkSize(text, Contents::capitalHeight(text));
            checkContrast(text);
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                if (seen(texts[j]) && seenTogether(text, texts[j])) {
                    checkApart(text, texts[j]);
                }
            }
            for (const Contents::Picture& picture : _contents.pictures()) {
                if (seen(picture)) {
                    checkTextOn(text, picture);
                }
            }
            for (const Contents::Frame& frame : _contents.frames()) {
                if (seen(frame)) {
                    checkOnFrame(text, frame, kLeastGap * letterHeight(text));
                }
            }
            for (const Contents::Line& line : _contents.lines()) {
                if (seen(line) && seenTogether(text, line)) {
                    checkClearOfLine(text, line);
                }
            }
        }
    }

    // Capitals of that height in world points stand tall enough in the frame's pixels.
    void checkSize(const Contents::Shown& shown, float capitals) {
        const float pixels = capitals * _ground.pixelsPerPoint();
        if (pixels < kLeastCapitalPixels) {
            _faults.push_back(shown.name + " at " + describe(shown.box) + " has capitals " + rounded(pixels) +
                              " pixels tall, under " + rounded(kLeastCapitalPixels));
        }
    }

    // Against the ground under what is seen of each of its letters, at both ends of the face's shading.
    void checkContrast(const Contents::Text& text) {
        const Contents::Face face = Contents::faceOf(text);
        if (face.alpha < kDimmed) {
            return;
        }
        for (const Contents::Letter& letter : text.letters) {
            const std::vector<Rect> shown = _contents.seenParts(letter.box, text.order);
            const std::optional<Color3B> ground = letter.printed ? _ground.under(shown) : std::nullopt;
            if (!ground) {
                continue;
            }
            for (const Color3B shade : {face.top, face.atBase}) {
                const Color3B drawn = blended(shade, *ground, face.alpha);
                const float contrast = contrastRatio(drawn, *ground);
                if (contrast < kLeastContrast) {
                    _faults.push_back(text.name + " at " + describe(text.box) + " stands out " +
                                      rounded(contrast) + ":1 from what is drawn under it: its face " +
                                      describe(drawn) + " on " + describe(*ground) + ", under " +
                                      rounded(kLeastContrast) + ":1");
                    return;
                }
            }
        }
    }

    // Two texts never overlap, and side by side or one above the other they keep a gap.
    void checkApart(const Contents::Text& a, const Contents::Text& b) {
        if (overlap(a.box, b.box)) {
            _faults.push_back(a.name + " overlaps " + b.name + " at " + describe(a.box));
            return;
        }
        const float height = std::min(letterHeight(a), letterHeight(b));
        const float sharedUp =
            std::min(a.box.getMaxY(), b.box.getMaxY()) - std::max(a.box.getMinY(), b.box.getMinY());
        const float sharedAcross =
            std::min(a.box.getMaxX(), b.box.getMaxX()) - std::max(a.box.getMinX(), b.box.getMinX());
        if (sharedUp > height / 2 && -sharedAcross < kLeastGap * height) {
            _faults.push_back(a.name + " and " + b.name + " touch side by side: " + rounded(-sharedAcross) +
                              " apart at " + describe(a.box) + ", under " + rounded(kLeastGap * height));
        } else if (sharedAcross > kSlack && -sharedUp < kLeastGap * height) {
            _faults.push_back(a.name + " and " + b.name +
                              " touch one above the other: " + rounded(-sharedUp) + " apart at " +
                              describe(a.box) + ", under " + rounded(kLeastGap * height));
        }
    }

    void checkTextOn(const Contents::Text& text, const Contents::Picture& picture) {
        if (holds(picture, text)) {
            checkHeldText(text, picture);
            return;
        }
        if (overlap(text.box, picture.box) && seenTogether(text, picture) && !meantToOverlap(text, picture)) {
            _faults.push_back(text.name + " at " + describe(text.box) + " lies over " + picture.name +
                              " at " + describe(picture.box));
        }
    }

    // A text its picture holds lies inside it or wholly clear of it, with room either way; never across
    // its edge.
    void checkHeldText(const Contents::Text& text, const Contents::Picture& holder) {
        const float room = kLeastGap * letterHeight(text);
        if (inside(text.box, holder.box, room) || clearOf(text.box, holder.box, room)) {
            return;
        }
        std::string fault;
        if (inside(text.box, holder.box)) {
            fault = " does not keep " + rounded(room) + " inside ";
        } else if (overlap(text.box, holder.box)) {
            fault = " crosses the edge of ";
        } else {
            fault = " keeps less than " + rounded(room) + " from ";
        }
        _faults.push_back(text.name + " at " + describe(text.box) + fault + holder.name + " " +
                          describe(holder.box));
    }

    // A line thinner than the text's capitals runs through its letters where it meets them and joins
    // their strokes: the text keeps clear of it with room.
    void checkClearOfLine(const Contents::Text& text, const Contents::Line& line) {
        const float room = kLeastGap * letterHeight(text);
        if (!crosses(line, text) || clearOf(text.box, line.box, room)) {
            return;
        }
        const std::string fault =
            overlap(text.box, line.box) ? " lies across " : " keeps less than " + rounded(room) + " from ";
        _faults.push_back(text.name + " at " + describe(text.box) + fault + line.name + " at " +
                          describe(line.box));
    }

    // What stands on a frame keeps inside its border, with the room given; what does not keeps off a
    // panel over the screen.
    void checkOnFrame(const Contents::Shown& shown, const Contents::Frame& frame, float room) {
        if (standsOn(shown, frame)) {
            if (!inside(shown.box, frame.inner, room)) {
                const std::string keeps =
                    room > 0.0f ? "does not keep " + rounded(room) + " inside " : "crosses the border of ";
                _faults.push_back(shown.name + " at " + describe(shown.box) + " " + keeps + frame.name + " " +
                                  describe(frame.inner));
            }
            return;
        }
        if (frame.layer != Contents::kScreen && overlap(shown.box, frame.box) && seenTogether(shown, frame)) {
            _faults.push_back(shown.name + " at " + describe(shown.box) + " stands over " + frame.name +
                              " at " + describe(frame.box));
        }
    }

    // ---- Lists and shortened values ----

    // What is read as one list stands at one size: no text of it under kOneSize of the tallest.
    void checkLists() {
        for (const Contents::TextGroup& group : _contents.textGroups()) {
            float tallest = 0.0f;
            for (const Contents::Text* text : group.texts) {
                tallest = seen(*text) ? std::max(tallest, Contents::capitalHeight(*text)) : tallest;
            }
            const float pixels = _ground.pixelsPerPoint();
            for (const Contents::Text* text : group.texts) {
                const float capitals = Contents::capitalHeight(*text);
                if (seen(*text) && capitals < kOneSize * tallest) {
                    _faults.push_back(text->name + " at " + describe(text->box) + " has capitals " +
                                      rounded(capitals * pixels) + " pixels tall beside " +
                                      rounded(tallest * pixels) + " in " + group.name);
                }
            }
        }
    }

    // A long value shortened to its room still shows most of itself, more than half its letters, and is
    // shortened only at the least size a player reads.
    void checkShortened() {
        for (const Contents::Shortened& value : _contents.shortenedTexts()) {
            const Contents::Text& text = *value.text;
            const std::string shown =
                text.node != nullptr ? static_cast<const Label*>(text.node)->getString() : "";
            if (!seen(text) || printedOnly(shown) == printedOnly(value.whole)) {
                continue;
            }
            const std::size_t kept = printedLetters(shown) - printedLetters(std::string(kShortenedMark));
            const std::size_t whole = printedLetters(value.whole);
            if (2 * kept <= whole) {
                _faults.push_back(text.name + " at " + describe(text.box) + " shows " + std::to_string(kept) +
                                  " of the " + std::to_string(whole) + " letters of \"" + value.whole + "\"");
            }
            const float pixels = Contents::capitalHeight(text) * _ground.pixelsPerPoint();
            if (pixels > kAtTheLeast * kLeastCapitalPixels) {
                _faults.push_back(text.name + " at " + describe(text.box) + " is shortened with capitals " +
                                  rounded(pixels) + " pixels tall: at " + rounded(kLeastCapitalPixels) +
                                  " it would show more of \"" + value.whole + "\"");
            }
        }
    }

    // ---- Words painted into the art ----

    // Read as a text is: capitals tall enough, with the room a text keeps from what holds it and from
    // the screen's edges, here a third of its capitals (the art's spacing, as the word has no line of
    // its own); and strokes not narrowed so far that they grey out. The art sets the letters off from
    // the ground it draws itself.
    void checkPaintedWords() {
        for (const Contents::PaintedWord& word : _contents.paintedWords()) {
            if (!seen(word)) {
                continue;
            }
            if (word.capitals <= 0.0f) {
                _faults.push_back(word.name + " at " + describe(word.box) +
                                  " has no height of capitals recorded with the art");
                continue;
            }
            checkSize(word, word.capitals);
            checkInside(word, kLeastGap * word.capitals);
            const float pixels = _ground.pixelsPerPoint();
            if (word.stroke * pixels < kLeastStrokePixels) {
                _faults.push_back(word.name + " at " + describe(word.box) + " has strokes " +
                                  rounded(word.stroke * pixels) + " pixels wide, under " +
                                  rounded(kLeastStrokePixels));
            }
            if (word.endRoom < kLeastGap * word.capitals - kRounding) {
                _faults.push_back(word.name + " at " + describe(word.box) + " keeps " +
                                  rounded(word.endRoom * pixels) +
                                  " pixels from the ends of what it is painted on, under " +
                                  rounded(kLeastGap * word.capitals * pixels));
            }
        }
    }

    // ---- Badges ----

    // A "new" badge reads as the mark of what it stands on: it meets what it marks, and keeps from every
    // text the room texts keep from one another (its word's height counting as the text's), so that no
    // caption beside it reads as its own.
    void checkBadges() {
        for (const Contents::Badge& badge : _contents.badges()) {
            if (!seen(badge)) {
                continue;
            }
            if (!overlap(badge.box, badge.marksBox)) {
                _faults.push_back(badge.name + " at " + describe(badge.box) +
                                  " stands off what it marks, at " + describe(badge.marksBox));
            }
            for (const Contents::Text& text : _contents.texts()) {
                const float room = kLeastGap * std::min(letterHeight(text), badge.capitals);
                if (seen(text) && seenTogether(badge, text) && !isAncestor(badge.marks, text.node) &&
                    !clearOf(badge.box, text.box, room)) {
                    _faults.push_back(badge.name + " at " + describe(badge.box) + " keeps less than " +
                                      rounded(room) + " from " + text.name + " at " + describe(text.box));
                }
            }
        }
    }

    // ---- Pictures ----

    // Each inside the area (but a round's figures in play: its enemies step in from beyond the screen's
    // edge), apart from the others and inside the frames it stands on; a coin hides the whole of its C,
    // or the C is not printed.
    void checkPictures() {
        const std::vector<Contents::Picture>& pictures = _contents.pictures();
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const Contents::Picture& picture = pictures[i];
            if (!seen(picture)) {
                continue;
            }
            if (picture.kind != Kind::InPlay) {
                checkInside(picture, -kSlack);
            }
            if (picture.kind == Kind::Coin) {
                checkCoin(picture);
            }
            for (std::size_t j = i + 1; j < pictures.size(); ++j) {
                if (seen(pictures[j]) && seenTogether(picture, pictures[j])) {
                    checkPicturesApart(picture, pictures[j]);
                }
            }
            for (const Contents::Frame& frame : _contents.frames()) {
                if (seen(frame) && !onCorner(picture, frame)) {
                    checkOnFrame(picture, frame, -kSlack);
                }
            }
        }
        for (const Contents::Frame& frame : _contents.frames()) {
            if (seen(frame)) {
                checkInside(frame, -kSlack);
            }
        }
    }

    // The first is drawn before the second; one may hold the other.
    void checkPicturesApart(const Contents::Picture& under, const Contents::Picture& over) {
        if (!overlap(under.box, over.box) || meantToOverlap(under, over)) {
            return;
        }
        if (holds(under, over) && !inside(over.box, under.box)) {
            _faults.push_back(over.name + " at " + describe(over.box) + " crosses the edge of " + under.name +
                              " " + describe(under.box));
        }
        if (!holds(under, over) && !holds(over, under)) {
            _faults.push_back(over.name + " at " + describe(over.box) + " stands over " + under.name +
                              " at " + describe(under.box));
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
    const TextGround& _ground;
    bool _roomFromEdges;
    std::vector<std::string> _faults;
};

} // namespace

std::vector<std::string> screenFitFaults() {
    const TextGround ground = TextGround::read();
    return Rules(LayoutContents::ofScreen(), ground, true).faults();
}

// Its texts keep their room inside the frame that holds them.
std::vector<std::string> sharePictureFaults(const GameScene& round) {
    const TextGround ground = TextGround::readSharePicture(round);
    return Rules(LayoutContents::ofSharePicture(round), ground, false).faults();
}

} // namespace kovra::test
