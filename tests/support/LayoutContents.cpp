// What the layout check reads of a screen: faces, capitals, lines and what panels leave seen.
#include "tests/support/LayoutContents.h"

#include "app/native/overlay/LeaderboardView.h"
#include "app/native/overlay/OverlayStyle.h"
#include "engine/math/AffineTransform.h"
#include "engine/platform/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Sprite.h"
#include "game/frontend/ReadOnlyPages.h"
#include "game/frontend/StoreItem.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/MultiScene.h"
#include "game/shell/ButtonWordCapitals.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/ShootButton.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace kovra {
// The director's digit image, built into the engine.
extern const unsigned char kv_fps_images_png[];
unsigned int kv_fps_images_len();
} // namespace kovra

namespace kovra::test {
namespace {

// The statistics image's cells, from the character '.' on (Director.cpp).
constexpr int kStatsCellWidth = 12;
constexpr int kStatsCellHeight = 32;
constexpr int kStatsFirstCharacter = '.';

// The share picture's frame: its border from the edge in, as shares of its width and height (the
// art's white band with its outlines).
constexpr float kShareBorderAcross = 50.0f / 1200.0f;
constexpr float kShareBorderUp = 50.0f / 740.0f;
// The face font's letters are shaded from their colour at the capitals' top to this share of it at
// the baseline (the generated font's art).
constexpr float kFaceShadeAtBase = 0.85f;
// A strip of an area narrower than this shows nothing of what lies in it.
constexpr float kSliver = 1.0f;
// A shape is a line when it is at least this many times as long as it is thick.
constexpr float kLineLength = 4.0f;
// Sprites whose two scales differ by more than this share are stretched.
constexpr float kStretch = 0.01f;
// A line of a draw node's line list is two pixels wide.
constexpr float kDrawnLineHalfWidth = 1.0f;

// The label a player reads: a double label's second one lies on the first's letters as their face.
const Label* faceLabel(const Node* node) {
    const auto* pair = dynamic_cast<const DoubleLabel*>(node->getParent());
    return pair != nullptr && pair->overlayLabel != nullptr ? pair->overlayLabel
                                                            : dynamic_cast<const Label*>(node);
}

Color3B faceAtBase(const Label* face) {
    const std::string& font = face->getBMFontFilePath();
    const std::string_view shaded = overlay::kFaceFont;
    if (font.size() < shaded.size() ||
        font.compare(font.size() - shaded.size(), shaded.size(), shaded) != 0) {
        return face->getDisplayedColor();
    }
    const auto shade = [](uint8_t value) {
        return static_cast<uint8_t>(std::lround(value * kFaceShadeAtBase));
    };
    const Color3B top = face->getDisplayedColor();
    return Color3B(shade(top.r), shade(top.g), shade(top.b));
}

// How much the node's points are drawn across and up in the world.
Vec2 worldScale(const Node* node) {
    const AffineTransform t = node->getNodeToWorldAffineTransform();
    return Vec2(std::hypot(t.a, t.b), std::hypot(t.c, t.d));
}

bool isLine(const Rect& box) {
    const float thin = std::min(box.size.width, box.size.height);
    const float length = std::max(box.size.width, box.size.height);
    return thin > 0.0f && length >= kLineLength * thin;
}

bool touches(const Rect& a, const Rect& b) {
    return a.getMinX() <= b.getMaxX() && b.getMinX() <= a.getMaxX() && a.getMinY() <= b.getMaxY() &&
           b.getMinY() <= a.getMaxY();
}

Rect boxOf(std::initializer_list<Vec2> points) {
    float left = points.begin()->x;
    float right = left;
    float bottom = points.begin()->y;
    float top = bottom;
    for (const Vec2& point : points) {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        bottom = std::min(bottom, point.y);
        top = std::max(top, point.y);
    }
    return Rect(left, bottom, right - left, top - bottom);
}

// The shapes of a draw node, in its own points: a shape's triangles follow one another and touch;
// triangles drawn wholly transparent show nothing.
std::vector<Rect> shapesOf(const DrawNode* node) {
    std::vector<Rect> shapes;
    const V2F_C4B_T2F* vertices = node->getVertices();
    for (ssize_t i = 0; i + 2 < node->getVertexCount(); i += 3) {
        const V2F_C4B_T2F* triangle = vertices + i;
        if (triangle[0].colors.a == 0 && triangle[1].colors.a == 0 && triangle[2].colors.a == 0) {
            continue;
        }
        const Rect box = boxOf({triangle[0].vertices, triangle[1].vertices, triangle[2].vertices});
        if (!shapes.empty() && touches(shapes.back(), box)) {
            shapes.back() = shapes.back().unionWithRect(box);
        } else {
            shapes.push_back(box);
        }
    }
    const V2F_C4B_T2F* ends = node->getLineVertices();
    for (ssize_t i = 0; i + 1 < node->getLineVertexCount(); i += 2) {
        const Rect box = boxOf({ends[i].vertices, ends[i + 1].vertices});
        shapes.emplace_back(box.getMinX() - kDrawnLineHalfWidth, box.getMinY() - kDrawnLineHalfWidth,
                            box.size.width + 2 * kDrawnLineHalfWidth,
                            box.size.height + 2 * kDrawnLineHalfWidth);
    }
    return shapes;
}

// What is left of the area outside the cover: up to four strips around their overlap.
std::vector<Rect> outside(const Rect& area, const Rect& cover) {
    const float left = std::max(area.getMinX(), cover.getMinX());
    const float right = std::min(area.getMaxX(), cover.getMaxX());
    const float bottom = std::max(area.getMinY(), cover.getMinY());
    const float top = std::min(area.getMaxY(), cover.getMaxY());
    if (left >= right || bottom >= top) {
        return {area};
    }
    std::vector<Rect> strips;
    const auto keep = [&strips](float x0, float y0, float x1, float y1) {
        if (x1 - x0 >= kSliver && y1 - y0 >= kSliver) {
            strips.emplace_back(x0, y0, x1 - x0, y1 - y0);
        }
    };
    keep(area.getMinX(), area.getMinY(), left, area.getMaxY());
    keep(right, area.getMinY(), area.getMaxX(), area.getMaxY());
    keep(left, area.getMinY(), right, bottom);
    keep(left, top, right, area.getMaxY());
    return strips;
}

// The rows of the statistics image's H, measured as the game measures a font's, as the first and one
// past the last from the cells' top, in its pixels; read once.
std::pair<int, int> statisticsCapitalRows() {
    static const std::pair<int, int> rows = [] {
        Image image;
        const float left = static_cast<float>(kStatsCellWidth * ('H' - kStatsFirstCharacter));
        return image.initWithImageData(kv_fps_images_png, kv_fps_images_len())
                   ? faceRows(image, Rect(left, 0.0f, kStatsCellWidth, kStatsCellHeight))
                   : std::pair{0, 0};
    }();
    return rows;
}

// A statistics line's printed letters: its cells' width, the rows of their capitals.
Rect statisticsLetters(const LabelAtlas* line) {
    const Rect box = line->getBoundingBox(); // drawn outside any parent
    const auto [first, end] = statisticsCapitalRows();
    const float scale = line->getScaleY();
    return Rect(box.getMinX(), box.getMinY() + static_cast<float>(kStatsCellHeight - end) * scale,
                box.size.width, static_cast<float>(end - first) * scale);
}

} // namespace

// The director draws its statistics after everything else, outside the scene.
LayoutContents LayoutContents::ofScreen() {
    LayoutContents contents;
    contents.readScreen(true);
    const Director* director = Director::getInstance();
    if (director->isDisplayStats()) {
        for (LabelAtlas* line :
             {director->getVertexLabel(), director->getDrawCallLabel(), director->getFrameRateLabel()}) {
            if (line != nullptr) {
                contents.addText(line, "the statistics line \"" + line->getString() + "\"",
                                 {{u'0', statisticsLetters(line), true}});
            }
        }
    }
    return contents;
}

// As the picture is drawn: the backdrop's pieces in their order (the frame over the others), then the
// figure on the round's layer.
LayoutContents LayoutContents::ofSharePicture(const GameScene& round) {
    LayoutContents contents;
    std::vector<Node*> pieces;
    Node* figure = nullptr;
    for (Node* piece : round.sharePictureNodes()) {
        if (piece->getParent() == &round) {
            figure = piece;
        } else {
            pieces.push_back(piece);
        }
    }
    if (pieces.empty()) {
        return contents;
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Node* a, const Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
    Node* frame = pieces.back();
    const Rect box = worldBoxOf(frame);
    contents.setArea(box);
    for (Node* piece : pieces) {
        if (piece != frame && dynamic_cast<Sprite*>(piece) != nullptr) {
            contents.want(piece, PictureKind::Icon, "a picture in the share picture");
        }
    }
    const float across = kShareBorderAcross * box.size.width;
    const float up = kShareBorderUp * box.size.height;
    contents.wantFrame(frame, "the share picture's frame",
                       Rect(box.getMinX() + across, box.getMinY() + up, box.size.width - 2 * across,
                            box.size.height - 2 * up));
    contents.want(figure, PictureKind::Figure, "the share picture's figure");
    pieces.push_back(figure);
    for (Node* piece : pieces) {
        contents.walk(piece, kScreen);
    }
    return contents;
}

LayoutContents::Face LayoutContents::faceOf(const Text& text) {
    const Label* face = faceLabel(text.node);
    if (face == nullptr) {
        const Color3B colour = text.node->getDisplayedColor();
        return {colour, colour, static_cast<float>(text.node->getDisplayedOpacity()) / 255.0f};
    }
    return {face->getDisplayedColor(), faceAtBase(face),
            static_cast<float>(face->getDisplayedOpacity()) / 255.0f};
}

// A double label's outline stands around the face: what a player reads is the face's letters. The
// statistics lines print the director's digit image.
float LayoutContents::capitalHeight(const Text& text) {
    const Label* letters = faceLabel(text.node);
    float capitals = letters != nullptr ? ::capitalHeight(letters) * worldScale(letters).y : 0.0f;
    if (dynamic_cast<const LabelAtlas*>(text.node) != nullptr) {
        capitals = statisticsCapitals() * worldScale(text.node).y;
    }
    if (capitals > 0.0f) {
        return capitals;
    }
    float tallest = 0.0f;
    for (const Letter& letter : text.letters) {
        tallest = letter.printed ? std::max(tallest, letter.box.size.height) : tallest;
    }
    return tallest;
}

std::vector<Rect> LayoutContents::seenParts(const Rect& area, int order) const {
    std::vector<Rect> seen{area};
    for (const Panel& panel : panels()) {
        if (panel.order <= order) {
            continue;
        }
        std::vector<Rect> rest;
        for (const Rect& part : seen) {
            const std::vector<Rect> strips = outside(part, panel.box);
            rest.insert(rest.end(), strips.begin(), strips.end());
        }
        seen = std::move(rest);
    }
    return seen;
}

float LayoutContents::statisticsCapitals() {
    const auto [first, end] = statisticsCapitalRows();
    return static_cast<float>(end - first);
}

// ---- What the walk meets ----

// A button's and a tile's "new" badges are drawn after them: over the button in its parent, over the
// tile as its child. The credits page's picture is read by its smallest lettering.
void LayoutContents::visited(Node* node) {
    if (auto* button = dynamic_cast<ShootButton*>(node)) {
        addButtonWord(button);
        _badges[button->newLabel] = button;
    } else if (auto* tile = dynamic_cast<StoreItem*>(node)) {
        _badges[tile->newTag] = tile;
    } else if (const auto badge = _badges.find(node); badge != _badges.end()) {
        addBadge(static_cast<Sprite*>(node), badge->second);
    } else if (const auto* credits = dynamic_cast<const CreditsLayer*>(node)) {
        if (credits->picture != nullptr) {
            addPaintedWord(credits->picture, worldBoxOf(credits->picture),
                           wordSize(credits->picture, kCreditsPicture), "the credits picture's lettering");
        }
    } else if (const auto* match = dynamic_cast<const MultiScene*>(node)) {
        groupMatchLines(*match);
    } else if (const auto* board = dynamic_cast<const LeaderboardView*>(node)) {
        groupLeaderboardRows(*board);
    } else if (const auto* shapes = dynamic_cast<const DrawNode*>(node)) {
        const AffineTransform toWorld = node->getNodeToWorldAffineTransform();
        for (const Rect& shape : shapesOf(shapes)) {
            addLine(node, RectApplyAffineTransform(shape, toWorld), "a line drawn by a draw node");
        }
    } else if (dynamic_cast<const Sprite*>(node) != nullptr) {
        const Vec2 scale = worldScale(node);
        if (std::abs(scale.x - scale.y) > kStretch * std::max(scale.x, scale.y)) {
            addLine(node, worldBoxOf(node), "a sprite stretched into a line");
        }
    }
}

void LayoutContents::addLine(Node* node, const Rect& box, const std::string& name) {
    if (!isLine(box)) {
        return;
    }
    if (const std::optional<Shown> seen = seenAs(node, box, name)) {
        _lines.push_back(*seen);
    }
}

// ---- Lists and shortened values ----

// The lobby's figures are the match layer's, drawn after it: their names and wins lines, each name the
// alias it stands for; and the result lines' names, each the name it stands for.
void LayoutContents::groupMatchLines(const MultiScene& match) {
    for (const MultiScene::OpponentScoreStruct& line : match.scoreEntries) {
        _wholeOf[line.nameLabel] = line.displayName + MultiScene::kResultNameEnd;
    }
    if (match.lobby == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < match.avatars.size(); ++i) {
        const Node* figure = match.avatars[i].second;
        if (figure == nullptr) {
            continue;
        }
        const Node* name = figure->getChildByTag(MultiScene::kLobbyNameTag);
        _groupOf[name] = "the lobby's names and wins lines";
        _groupOf[figure->getChildByTag(MultiScene::kLobbyWinsTag)] = "the lobby's names and wins lines";
        _wholeOf[name] = match.lobbyName(i);
    }
}

// A double label is read by its first label; the second is its face.
void LayoutContents::groupLeaderboardRows(const LeaderboardView& board) {
    for (const DoubleLabel* row : board.getRowLabels()) {
        if (row != nullptr) {
            _groupOf[row->mainLabel] = "the leaderboard's rows";
        }
    }
}

std::vector<LayoutContents::TextGroup> LayoutContents::textGroups() const {
    std::vector<TextGroup> groups;
    for (const Text& text : texts()) {
        const auto group = _groupOf.find(text.node);
        if (group == _groupOf.end()) {
            continue;
        }
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&group](const TextGroup& known) { return known.name == group->second; });
        if (found == groups.end()) {
            groups.push_back({group->second, {}});
            found = groups.end() - 1;
        }
        found->texts.push_back(&text);
    }
    return groups;
}

std::vector<LayoutContents::Shortened> LayoutContents::shortenedTexts() const {
    std::vector<Shortened> shortened;
    for (const Text& text : texts()) {
        if (const auto whole = _wholeOf.find(text.node); whole != _wholeOf.end()) {
            shortened.push_back({&text, whole->second});
        }
    }
    return shortened;
}

// ---- Words painted into the art ----

// Measured as the game measures it, from the generator's record and the word's region as drawn.
void LayoutContents::addButtonWord(ShootButton* button) {
    if (const std::optional<Rect> band = wordBand(button)) {
        addPaintedWord(button, *band, wordSize(button),
                       "the word of the button \"" + button->idleAnimation + "\"");
    }
}

void LayoutContents::addBadge(Sprite* badge, Node* marks) {
    const PaintedWordSize size = wordSize(badge, kNewBadgeFrame);
    addPaintedWord(badge, worldBoxOf(badge), size, "the word of the \"new\" badge");
    if (const std::optional<Shown> seen = seenAs(badge, worldBoxOf(badge), "the \"new\" badge")) {
        Badge shown;
        static_cast<Shown&>(shown) = *seen;
        shown.marks = marks;
        shown.marksBox = worldBoxOf(marks);
        shown.capitals = size.capitals;
        _badgesSeen.push_back(shown);
    }
}

void LayoutContents::addPaintedWord(Node* node, const Rect& box, const PaintedWordSize& size,
                                    const std::string& name) {
    if (const std::optional<Shown> seen = seenAs(node, box, name)) {
        PaintedWord word;
        static_cast<Shown&>(word) = *seen;
        word.capitals = size.capitals;
        word.stroke = size.stroke;
        word.endRoom = size.endRoom;
        _paintedWords.push_back(std::move(word));
    }
}

} // namespace kovra::test
