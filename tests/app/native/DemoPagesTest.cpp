// The engine's demo pages at every frame size, fitted to the view as the host fits them: their texts
// and the statistics display, and the widget page's parts, lie inside the frame without overlapping,
// and the engine page's line crosses no text.
#include "app/native/DemoApplication.h"
#include "app/native/DemoScene.h"
#include "app/native/WidgetsDemoScene.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/Scale9Sprite.h"
#include "engine/widgets/VideoPlayer.h"
#include "engine/widgets/Widget.h"
#include "tests/app/native/PageFit.h"
#include "tests/support/GameHarness.h"
#include "tests/support/LayoutContents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

// Every label shown under the node.
void addTexts(Node* node, std::vector<PagePart>& texts) {
    if (!node->isVisible()) {
        return;
    }
    if (auto* label = dynamic_cast<Label*>(node)) {
        texts.push_back({"the text \"" + label->getString() + "\"", worldContentBox(label)});
        return;
    }
    for (Node* child : node->getChildren()) {
        addTexts(child, texts);
    }
}

// What the widget page's part is; "" for what is not one of its parts.
std::string partName(const Node* node) {
    if (dynamic_cast<const ui::EditBox*>(node) != nullptr) {
        return "an edit box";
    }
    if (dynamic_cast<const experimental::ui::VideoPlayer*>(node) != nullptr) {
        return "the video player";
    }
    if (dynamic_cast<const ui::Layout*>(node) != nullptr) {
        return "a layout";
    }
    if (dynamic_cast<const ui::Scale9Sprite*>(node) != nullptr) {
        return "a nine-slice sprite";
    }
    return "";
}

class DemoPagesTest : public testing::TestWithParam<FrameSize> {
protected:
    void TearDown() override { ui::Widget::enableDpadNavigation(false); }

    void show(Scene* (*create)()) {
        fitDemoPageToView(*Director::getInstance()->getOpenGLView());
        game.runScene(create());
        game.advance(0.5f);
    }

    static void expectNone(const std::vector<std::string>& faults) {
        for (const std::string& fault : faults) {
            ADD_FAILURE() << fault;
        }
    }

    GameHarness game{GetParam()};
};

TEST_P(DemoPagesTest, TheEnginePageKeepsItsTextsApartInsideTheFrame) {
    show(&createDemoScene);
    std::vector<PagePart> texts;
    addTexts(game.runningScene(), texts);
    // Its three lines' cells overlap one another: the display is one part.
    const Director* director = Director::getInstance();
    ASSERT_NE(director->getVertexLabel(), nullptr);
    Rect statistics = director->getVertexLabel()->getBoundingBox();
    for (const LabelAtlas* line : {director->getDrawCallLabel(), director->getFrameRateLabel()}) {
        statistics = statistics.unionWithRect(line->getBoundingBox());
    }
    texts.push_back({"the statistics display", statistics});
    std::vector<PagePart> lines;
    const LayoutContents contents = LayoutContents::ofScreen();
    for (const LayoutContents::Line& line : contents.lines()) {
        lines.push_back({line.name, line.box});
    }
    ASSERT_EQ(texts.size(), 4u);
    ASSERT_EQ(lines.size(), 1u);
    expectNone(pageFitFaults(texts));
    expectNone(crossingFaults(lines, texts));
}

TEST_P(DemoPagesTest, TheWidgetPageKeepsItsPartsApartInsideTheFrame) {
    show(&createWidgetsDemoScene);
    std::vector<PagePart> parts;
    for (const Node* child : game.runningScene()->getChildren()) {
        if (const std::string name = partName(child); !name.empty()) {
            parts.push_back({name, worldContentBox(child)});
        }
    }
    // Five layouts, two edit boxes and the video player; three nine-slice sprites.
    ASSERT_EQ(parts.size(), 11u);
    expectNone(pageFitFaults(parts));
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, DemoPagesTest, testing::ValuesIn(kAllFrameSizes), FrameSizeTestName());

} // namespace
} // namespace kovra::test
