// What the layout check reads of a screen: faces, capitals, lines and what panels leave seen.
#include "tests/support/LayoutContents.h"

#include "app/native/overlay/OverlayStyle.h"
#include "engine/math/AffineTransform.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/rounds/GameScene.h"
#include "game/shell/ButtonWordCapitals.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/ShootButton.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace kovra::test {
namespace {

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

} // namespace

LayoutContents LayoutContents::ofScreen() {
    LayoutContents contents;
    contents.readScreen(true);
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
        return {};
    }
    return {face->getDisplayedColor(), faceAtBase(face),
            static_cast<float>(face->getDisplayedOpacity()) / 255.0f};
}

// A double label's outline stands around the face: what a player reads is the face's letters.
float LayoutContents::capitalHeight(const Text& text) {
    const Label* letters = faceLabel(text.node);
    const float capitals = letters != nullptr ? ::capitalHeight(letters) * worldScale(letters).y : 0.0f;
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

// ---- Lines and button words ----

void LayoutContents::visited(Node* node) {
    if (auto* button = dynamic_cast<ShootButton*>(node)) {
        addButtonWord(button);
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

// Measured as the game measures it, from the generator's record and the word's region as drawn.
void LayoutContents::addButtonWord(ShootButton* button) {
    if (!showsWord(button)) {
        return;
    }
    const std::string name = "the word of the button \"" + button->idleAnimation + "\"";
    if (const std::optional<Shown> seen = seenAs(button, worldBoxOf(button), name)) {
        ButtonWord word;
        static_cast<Shown&>(word) = *seen;
        word.capitals = wordCapitalHeight(button);
        _buttonWords.push_back(std::move(word));
    }
}

} // namespace kovra::test
