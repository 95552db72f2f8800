// The host's demo scene.
#include "app/native/DemoScene.h"

#include "engine/platform/Image.h"
#include "engine/platform/SystemFont.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "game/shell/FontCapitals.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kovra {
namespace {

constexpr int kCell = 32;
constexpr int kCells = 4;
constexpr float kSystemFontSize = 22.0f;
// The rule across the bottom, and the room a text keeps above it, of the text's size.
constexpr float kRuleHeightShare = 0.08f;
constexpr float kRuleRadius = 4.0f;
constexpr float kRuleRoom = 0.5f;

// Four flat 32×32 tiles side by side, each a coloured disc on a transparent square.
Texture2D* makeSheet() {
    const std::array<Color4B, kCells> colours = {Color4B(230, 80, 60, 255), Color4B(250, 200, 40, 255),
                                                 Color4B(70, 190, 110, 255), Color4B(60, 130, 230, 255)};
    const int width = kCell * kCells;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * kCell * 4, 0);
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < width; ++x) {
            const int dx = x % kCell - kCell / 2;
            const int dy = y - kCell / 2;
            if (dx * dx + dy * dy > (kCell / 2 - 1) * (kCell / 2 - 1)) {
                continue;
            }
            const Color4B& colour = colours[static_cast<std::size_t>(x / kCell)];
            unsigned char* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
            pixel[3] = colour.a;
        }
    }
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, kCell, 8)) {
        texture = Director::getInstance()->getTextureCache()->addImage(image, "/demo-sheet");
    }
    image->release();
    return texture;
}

Rect cellRect(int cell) {
    return Rect(static_cast<float>(cell * kCell), 0, kCell, kCell);
}

// Where the director's statistics display stands once its lines show their counts ("GL verts:" and six
// digits, the widest); empty without it. A small frame draws it larger than the page around it.
Rect statisticsBox() {
    constexpr float kWidestLine = 15.0f;
    const Director* director = Director::getInstance();
    const LabelAtlas* bottom = director->getFrameRateLabel();
    const LabelAtlas* top = director->getVertexLabel();
    if (bottom == nullptr || top == nullptr || top->getString().empty()) {
        return Rect::ZERO;
    }
    const Rect low = bottom->getBoundingBox();
    const Rect high = top->getBoundingBox();
    return Rect(low.getMinX(), low.getMinY(),
                kWidestLine * high.size.width / static_cast<float>(top->getString().size()),
                high.getMaxY() - low.getMinY());
}

// Their rows start above the statistics display, which they would pass over on a small frame.
void addMovingSprites(Scene* scene, Texture2D* sheet, const Size& window) {
    const float firstRow = std::max(0.2f * window.height, statisticsBox().getMaxY() + kCell * 1.5f);
    for (int cell = 0; cell < kCells; ++cell) {
        Sprite* sprite = Sprite::createWithSpriteFrame(
            SpriteFrame::createWithTexture(sheet, cellRect(cell), false, Vec2::ZERO, Size(kCell, kCell)));
        sprite->setPosition(Vec2(window.width * 0.15f, firstRow + window.height * 0.2f * cell));
        sprite->setScale(2.0f);
        const Vec2 travel(window.width * 0.3f, 0);
        sprite->runAction(RepeatForever::create(
            Sequence::create(MoveBy::create(1.5f, travel), MoveBy::create(1.5f, -travel), nullptr)));
        scene->addChild(sprite);
    }
}

void addBatch(Scene* scene, Texture2D* sheet, const Size& window) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 64);
    for (int index = 0; index < 48; ++index) {
        Sprite* sprite = Sprite::createWithTexture(sheet, cellRect(index % kCells));
        sprite->setPosition(
            Vec2(window.width * 0.6f + (index % 8) * 36.0f, window.height * 0.3f + (index / 8) * 36.0f));
        batch->addChild(sprite);
    }
    scene->addChild(batch);
}

void addShapes(Scene* scene, const Size& window) {
    DrawNode* shapes = DrawNode::create();
    const Vec2 centre(window.width * 0.45f, window.height * 0.8f);
    const std::array<Vec2, 5> star = {centre + Vec2(0, 60), centre + Vec2(57, 18), centre + Vec2(35, -48),
                                      centre + Vec2(-35, -48), centre + Vec2(-57, 18)};
    shapes->drawPolygon(star.data(), static_cast<int>(star.size()), Color4F(1.0f, 0.85f, 0.2f, 1.0f), 3.0f,
                        Color4F(0.9f, 0.3f, 0.2f, 1.0f));
    // From beside the statistics display in the bottom left corner, which a small frame draws wider.
    shapes->drawSegment(Vec2(std::max(window.width * 0.2f, statisticsBox().getMaxX() + kRuleRadius * 4.0f),
                             window.height * kRuleHeightShare),
                        Vec2(window.width * 0.95f, window.height * kRuleHeightShare), kRuleRadius,
                        Color4F(1, 1, 1, 1));
    shapes->drawDot(Vec2(window.width * 0.9f, window.height * 0.85f), 24.0f, Color4F(0.3f, 0.8f, 1.0f, 1.0f));
    scene->addChild(shapes);
}

// Text from outline fonts (an outline and a shadow; a distance field with a glow) and a wrapped,
// stroked system-font label.
void addLabels(Scene* scene, const Size& window) {
    _ttfConfig bold;
    bold.fontFilePath = SystemFont::findFontFile("DejaVu Sans:bold");
    bold.fontSize = 64;
    if (Label* title = Label::createWithTTF(bold, "Kovra")) {
        title->setTextColor(Color4B(255, 236, 190, 255));
        title->enableOutline(Color4B(210, 70, 40, 255), 3);
        title->enableShadow(Color4B(0, 0, 0, 220), Size(5, -5));
        title->setPosition(Vec2(window.width * 0.72f, window.height * 0.86f));
        scene->addChild(title);
    }
    _ttfConfig field;
    field.fontFilePath = SystemFont::findFontFile(SystemFont::FALLBACK_FAMILY);
    field.fontSize = 30;
    field.distanceFieldEnabled = true;
    if (Label* glowing = Label::createWithTTF(field, "distance field with a glow")) {
        glowing->enableGlow(Color4B(255, 120, 200, 255));
        glowing->setPosition(Vec2(window.width * 0.72f, window.height * 0.72f));
        scene->addChild(glowing);
    }
    Label* system =
        Label::createWithSystemFont("System-font text in DejaVu Serif, wrapped and centred in its box",
                                    "DejaVu Serif", kSystemFontSize, Size(440, 0), TextHAlignment::CENTER);
    // A small frame draws the page smaller than it was made: the text grows until a player reads it,
    // on more lines.
    system->setSystemFontSize(kSystemFontSize * std::max(1.0f, factorToLeastCapitals(capitalPixels(system))));
    system->setTextColor(Color4B(250, 250, 250, 255));
    system->enableOutline(Color4B(10, 20, 40, 255), 3);
    // Over the rule, its lines growing upwards, with a third of a line between them.
    system->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    system->setPosition(Vec2(window.width * 0.74f, window.height * kRuleHeightShare + kRuleRadius +
                                                       kRuleRoom * system->getSystemFontSize()));
    scene->addChild(system);
}

} // namespace

Scene* createDemoScene() {
    Director* director = Director::getInstance();
    const Size window = director->getWinSize();
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(30, 40, 60, 255)));
    if (Texture2D* sheet = makeSheet()) {
        addMovingSprites(scene, sheet, window);
        addBatch(scene, sheet, window);
    }
    addShapes(scene, window);
    addLabels(scene, window);
    director->setDisplayStats(true);
    return scene;
}

} // namespace kovra
