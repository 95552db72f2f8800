// The host's widget page.
#include "app/native/WidgetsDemoScene.h"

#include "engine/core/Value.h"
#include "engine/math/AffineTransform.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/linux/TestVideoClip.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/Scale9Sprite.h"
#include "engine/widgets/VideoPlayer.h"
#include "game/shell/FontCapitals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kovra {
namespace {

using ui::Layout;
using ui::Widget;

constexpr int kPanel = 24; // a panel image's side in pixels
constexpr int kBorder = 6;
// Thinner than the edit boxes' inset of 5 points, so that their text stands clear of it.
constexpr int kFieldBorder = 2;
// The edit boxes' text: the game's face font, whose letters keep their openings when small, on a line
// of this many points, in a box this much taller.
constexpr const char* kFieldFont = "hd/mainFontOverlay.fnt";
constexpr float kFieldFontSize = 24.0f;
constexpr float kFieldRoom = 16.0f;

// One texel inside the border, so that the stretched centre never blends the border in.
constexpr Rect capsInside(int border) {
    return Rect(border + 1, border + 1, kPanel - 2 * border - 2, kPanel - 2 * border - 2);
}
constexpr Rect kPanelCaps = capsInside(kBorder);
constexpr Rect kFieldCaps = capsInside(kFieldBorder);

// A panel's inside, and a field's, darker so that the grey placeholder stands out from it as text must.
constexpr Color4B kPanelInside(90, 100, 130, 255);
constexpr Color4B kFieldInside(50, 56, 80, 255);

// A texel of a panel with a light border of the width, the inside given and cut corners.
Color4B panelTexel(int x, int y, int border, Color4B inside) {
    const bool edge = x < border || y < border || x >= kPanel - border || y >= kPanel - border;
    const bool corner = (x < 2 || x >= kPanel - 2) && (y < 2 || y >= kPanel - 2);
    return corner ? Color4B(0, 0, 0, 0) : edge ? Color4B(235, 235, 245, 255) : inside;
}

// A panel, once upright and once stored turned a quarter turn clockwise, and a field with a thin
// border, as the frames "demo-panel", "demo-panel-rotated" and "demo-field" of a sheet.
void addPanelSheet() {
    constexpr int pitch = kPanel + 2;
    constexpr int width = 3 * pitch - 2;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * kPanel * 4, 0);
    const auto put = [&pixels](int x, int y, Color4B colour) {
        unsigned char* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
        pixel[3] = colour.a;
    };
    for (int y = 0; y < kPanel; ++y) {
        for (int x = 0; x < kPanel; ++x) {
            put(x, y, panelTexel(x, y, kBorder, kPanelInside));
            put(pitch + (kPanel - 1 - y), x, panelTexel(x, y, kBorder, kPanelInside));
            put(2 * pitch + x, y, panelTexel(x, y, kFieldBorder, kFieldInside));
        }
    }
    auto* image = new Image();
    auto* texture = new Texture2D();
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, kPanel, 8) &&
        texture->initWithImage(image, PixelFormat::RGBA8888)) {
        const auto frame = [](const char* rect, bool rotated) {
            ValueMap entry;
            entry["frame"] = Value(rect);
            entry["offset"] = Value("{0,0}");
            entry["rotated"] = Value(rotated);
            entry["sourceSize"] = Value("{24,24}");
            return Value(entry);
        };
        ValueMap frames;
        frames["demo-panel"] = frame("{{0,0},{24,24}}", false);
        frames["demo-panel-rotated"] = frame("{{26,0},{24,24}}", true);
        frames["demo-field"] = frame("{{52,0},{24,24}}", false);
        ValueMap metadata;
        metadata["format"] = Value(2);
        ValueMap sheet;
        sheet["frames"] = Value(frames);
        sheet["metadata"] = Value(metadata);
        SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(sheet, texture);
    }
    texture->release();
    image->release();
}

// A layout that fills itself with its colour and lights up while pressed; a click takes the focus.
class DemoButton : public Layout {
public:
    static DemoButton* create(const Size& size, const Color3B& colour) {
        auto* button = new DemoButton(colour);
        if (!button->init()) {
            delete button;
            return nullptr;
        }
        button->autorelease();
        button->setContentSize(size);
        button->setBackGroundColorType(BackGroundColorType::SOLID);
        button->setBackGroundColor(colour);
        button->setTouchEnabled(true);
        button->addClickEventListener([](Ref* sender) { static_cast<Widget*>(sender)->requestFocus(); });
        return button;
    }

protected:
    void onPressStateChangedToPressed() override { setBackGroundColor(Color3B(255, 240, 120)); }
    void onPressStateChangedToNormal() override { setBackGroundColor(_colour); }

private:
    explicit DemoButton(const Color3B& colour) : _colour(colour) {}
    Color3B _colour;
};

Layout* panelLayout(Layout::Type type, const Rect& frame) {
    Layout* layout = Layout::create();
    layout->setLayoutType(type);
    layout->setContentSize(frame.size);
    layout->setPosition(frame.origin);
    return layout;
}

void margin(Widget* widget, const ui::Margin& margin) {
    widget->getLayoutParameter()->setMargin(margin);
}

// A column on a nine-sliced panel, clipped by the stencil.
Layout* addColumn(Node* parent, const Rect& frame) {
    Layout* column = panelLayout(Layout::Type::VERTICAL, frame);
    column->setBackGroundImageScale9Enabled(true);
    column->setBackGroundImage("demo-panel", Widget::TextureResType::SPRITE_FRAME);
    column->setBackGroundImageCapInsets(kPanelCaps);
    column->setClippingEnabled(true);
    const std::array<Color3B, 4> colours = {Color3B(230, 90, 70), Color3B(80, 190, 110),
                                            Color3B(70, 140, 230), Color3B(200, 110, 220)};
    for (const Color3B& colour : colours) {
        DemoButton* button = DemoButton::create(Size(frame.size.width - 40, 50), colour);
        column->addChild(button);
        static_cast<ui::LinearLayoutParameter*>(button->getLayoutParameter())
            ->setGravity(ui::LinearGravity::CENTER_HORIZONTAL);
        margin(button, ui::Margin{0, 20, 0, 0});
    }
    parent->addChild(column);
    return column;
}

// A looping row on a gradient.
Layout* addRow(Node* parent, const Rect& frame) {
    Layout* row = panelLayout(Layout::Type::HORIZONTAL, frame);
    row->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    row->setBackGroundColor(Color3B(60, 70, 120), Color3B(20, 25, 45));
    row->setLoopFocus(true);
    for (int index = 0; index < 4; ++index) {
        DemoButton* button =
            DemoButton::create(Size(80, 80), Color3B(240, 150 - index * 25, 60 + index * 40));
        row->addChild(button);
        static_cast<ui::LinearLayoutParameter*>(button->getLayoutParameter())
            ->setGravity(ui::LinearGravity::CENTER_VERTICAL);
        margin(button, ui::Margin{20, 0, 0, 0});
    }
    parent->addChild(row);
    return row;
}

// Nine boxes, one at each of the parent-edge aligns, and one placed to the right of the centre.
void addRelative(Node* parent, const Rect& frame) {
    Layout* relative = panelLayout(Layout::Type::RELATIVE, frame);
    relative->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    relative->setBackGroundColor(Color3B(45, 55, 80));
    for (int align = 1; align <= 9; ++align) {
        Widget* box =
            DemoButton::create(Size(36, 36), Color3B(120 + align * 12, 200 - align * 10, 90 + align * 15));
        relative->addChild(box);
        auto* parameter = static_cast<ui::RelativeLayoutParameter*>(box->getLayoutParameter());
        parameter->setAlign(static_cast<ui::RelativeAlign>(align));
        parameter->setMargin(ui::Margin{8, 8, 8, 8});
        if (align == 5) {
            parameter->setRelativeName("centre");
        }
    }
    Widget* follower = DemoButton::create(Size(20, 20), Color3B(255, 255, 255));
    relative->addChild(follower);
    auto* parameter = static_cast<ui::RelativeLayoutParameter*>(follower->getLayoutParameter());
    parameter->setAlign(ui::RelativeAlign::LOCATION_RIGHT_OF_CENTER);
    parameter->setRelativeToWidgetName("centre");
    parameter->setMargin(ui::Margin{6, 0, 0, 0});
    parent->addChild(relative);
}

// A turned stencil-clipped layout and a scissor-clipped one, each over a larger striped content.
void addClipping(Node* parent, const Rect& stencilFrame, const Rect& scissorFrame) {
    const auto stripes = [](Node* into) {
        DrawNode* shapes = DrawNode::create();
        for (int stripe = -6; stripe < 6; ++stripe) {
            const float x = stripe * 30.0f;
            const Vec2 band[] = {Vec2(x, -120), Vec2(x + 15, -120), Vec2(x + 135, 240), Vec2(x + 120, 240)};
            shapes->drawPolygon(band, 4, Color4F(1.0f, 0.55f, 0.2f, 1.0f), 0, Color4F(0, 0, 0, 0));
        }
        into->addChild(shapes);
        const Vec2 travel(60, 0);
        shapes->runAction(RepeatForever::create(
            Sequence::create(MoveBy::create(2.0f, travel), MoveBy::create(2.0f, -travel), nullptr)));
    };
    Layout* turning = panelLayout(Layout::Type::ABSOLUTE, stencilFrame);
    turning->setAnchorPoint(Vec2(0.5f, 0.5f));
    turning->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    turning->setBackGroundColor(Color3B(30, 90, 100));
    turning->setClippingEnabled(true);
    stripes(turning);
    turning->setRotation(20);
    parent->addChild(turning);

    Layout* boxed = panelLayout(Layout::Type::ABSOLUTE, scissorFrame);
    boxed->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    boxed->setBackGroundColor(Color3B(90, 40, 90));
    boxed->setClippingEnabled(true);
    boxed->setClippingType(Layout::ClippingType::SCISSOR);
    stripes(boxed);
    parent->addChild(boxed);
}

// The panel frame as a nine-slice sprite at two sizes, the rotated frame, and unsliced.
void addNineSlices(Node* parent, const Vec2& origin) {
    const struct {
        const char* frame;
        Size size;
        bool sliced;
        Vec2 offset;
    } sprites[] = {
        {"demo-panel", Size(220, 70), true, Vec2(110, 35)},
        {"demo-panel-rotated", Size(120, 120), true, Vec2(290, 60)},
        {"demo-panel", Size(120, 120), false, Vec2(410, 60)},
    };
    for (const auto& each : sprites) {
        ui::Scale9Sprite* sprite = ui::Scale9Sprite::createWithSpriteFrameName(each.frame, kPanelCaps);
        if (sprite == nullptr) {
            continue;
        }
        sprite->setScale9Enabled(each.sliced);
        sprite->setPreferredSize(each.size);
        sprite->setPosition(origin + each.offset);
        parent->addChild(sprite);
    }
}

// The edit boxes' line height in points: their own, or larger where a small frame draws the page so
// much smaller than it was made that their capitals would stand under what a player reads.
float readableFieldFontSize() {
    Label* sample = Label::createWithBMFont(kFieldFont, "H");
    const float lineHeight = sample != nullptr ? sample->getCommonLineHeight() : 0.0f;
    if (lineHeight <= 0.0f) {
        return kFieldFontSize;
    }
    sample->setScale(kFieldFontSize / lineHeight);
    return std::ceil(kFieldFontSize * std::max(1.0f, factorToLeastCapitals(capitalPixels(sample))));
}

// Two edit boxes to click and type into (the second a password field), and a small video player
// looping a clip that GStreamer's test source makes at start in the caches folder. The boxes hold
// their line with the room they had around it.
void addTextAndVideo(Node* parent, const Rect& area) {
    const float fontSize = readableFieldFontSize();
    const Size boxSize(area.size.width, fontSize + kFieldRoom);
    const struct {
        const char* placeHolder;
        const char* text;
        ui::EditBox::InputFlag flag;
    } boxes[] = {
        {"type here", "", ui::EditBox::InputFlag::SENSITIVE},
        {"password", "kovra", ui::EditBox::InputFlag::PASSWORD},
    };
    float top = area.getMaxY();
    for (const auto& each : boxes) {
        ui::Scale9Sprite* background = ui::Scale9Sprite::createWithSpriteFrameName("demo-field", kFieldCaps);
        ui::EditBox* box = ui::EditBox::create(boxSize, background);
        if (box == nullptr) {
            continue;
        }
        box->setAnchorPoint(Vec2::ZERO);
        top -= boxSize.height;
        box->setPosition(Vec2(area.origin.x, top));
        top -= 12;
        box->setFont(kFieldFont, static_cast<int>(fontSize));
        box->setFontColor(Color4B(255, 255, 255, 255));
        box->setPlaceholderFontColor(Color4B(170, 180, 200, 255));
        box->setPlaceHolder(each.placeHolder);
        box->setInputFlag(each.flag);
        box->setText(each.text);
        box->setMaxLength(24);
        parent->addChild(box);
    }

    const std::string clip = FileUtils::getInstance()->getCachesPath() + "widgets-demo.avi";
    if (!writeTestVideoClip(clip, "ball", 160, 120, 90)) {
        return;
    }
    auto* player = experimental::ui::VideoPlayer::create();
    player->setAnchorPoint(Vec2::ZERO);
    player->setContentSize(Size(area.size.width, top - area.origin.y));
    player->setPosition(area.origin);
    player->setKeepAspectRatioEnabled(true);
    player->setFileName(clip);
    player->addEventListener([](Ref* sender, experimental::ui::VideoPlayer::EventType event) {
        if (event == experimental::ui::VideoPlayer::EventType::COMPLETED) {
            static_cast<experimental::ui::VideoPlayer*>(sender)->play();
        }
    });
    parent->addChild(player);
    player->play();
}

// A frame drawn each frame around whichever widget holds the focus.
class FocusFrame : public DrawNode {
public:
    static FocusFrame* create() {
        auto* frame = new FocusFrame();
        frame->init();
        frame->autorelease();
        return frame;
    }
    void onEnter() override {
        DrawNode::onEnter();
        scheduleUpdate();
    }
    void update(float dt) override {
        DrawNode::update(dt);
        clear();
        const Widget* focused = Widget::getCurrentFocusedWidget();
        if (focused == nullptr) {
            return;
        }
        const Rect box = RectApplyAffineTransform(Rect(Vec2::ZERO, focused->getContentSize()),
                                                  focused->getNodeToWorldAffineTransform());
        const Vec2 corners[] = {
            Vec2(box.getMinX() - 4, box.getMinY() - 4), Vec2(box.getMaxX() + 4, box.getMinY() - 4),
            Vec2(box.getMaxX() + 4, box.getMaxY() + 4), Vec2(box.getMinX() - 4, box.getMaxY() + 4)};
        drawPolygon(corners, 4, Color4F(0, 0, 0, 0), 2.0f, Color4F(1.0f, 0.9f, 0.2f, 1.0f));
    }
};

} // namespace

Scene* createWidgetsDemoScene() {
    Director* director = Director::getInstance();
    const Size window = director->getWinSize();
    addPanelSheet();
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(25, 30, 45, 255)));

    const float w = window.width;
    const float h = window.height;
    Layout* column = addColumn(scene, Rect(w * 0.03f, h * 0.05f, w * 0.22f, h * 0.9f));
    addRow(scene, Rect(w * 0.28f, h * 0.72f, w * 0.42f, h * 0.23f));
    addRelative(scene, Rect(w * 0.73f, h * 0.5f, w * 0.24f, h * 0.45f));
    addClipping(scene, Rect(w * 0.42f, h * 0.45f, 180, 140), Rect(w * 0.73f, h * 0.05f, w * 0.24f, h * 0.4f));
    addNineSlices(scene, Vec2(w * 0.28f, h * 0.05f));
    addTextAndVideo(scene, Rect(w * 0.535f, h * 0.27f, w * 0.17f, h * 0.42f));
    scene->addChild(FocusFrame::create(), 10);

    Widget::enableDpadNavigation(true);
    if (auto* first = dynamic_cast<Widget*>(column->getChildren().front())) {
        first->requestFocus();
    }
    return scene;
}

} // namespace kovra
