// The ground under the texts: a frame or a picture drawn without labels, read back.
#include "tests/game/playthrough/TextGround.h"

#include "app/native/TouchInjection.h"
#include "engine/platform/GLView.h"
#include "engine/platform/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "game/rounds/GameScene.h"
#include "tests/support/HeadlessGL.h"

#include <algorithm>
#include <cmath>

namespace kovra::test {
namespace {

// Every label shown under the node (a label's children are its letters).
void collectShownLabels(Node* node, std::vector<Node*>& labels) {
    // A hidden node is not walked, so labels under a hidden parent are left as they are, since
    // they are not drawn anyway.
    if (node == nullptr || !node->isVisible()) {
        return;
    }
    // A label is taken whole and its children are not walked, so hiding it also hides the letters
    // it holds.
    if (dynamic_cast<Label*>(node) != nullptr) {
        labels.push_back(node);
        return;
    }
    for (Node* child : node->getChildren()) {
        collectShownLabels(child, labels);
    }
}

// Hides the labels, and the director's statistics, for its life; the frame is drawn again as it was
// once they are back.
class LabelsHidden {
public:
    // Records whether the statistics were shown, so that the destructor puts back that state
    // rather than turning them on.
    explicit LabelsHidden(std::vector<Node*> labels)
        : _labels(std::move(labels)), _statistics(Director::getInstance()->isDisplayStats()) {
        for (Node* label : _labels) {
            label->setVisible(false);
        }
        Director::getInstance()->setDisplayStats(false);
    }
    // Shows the labels again, restores the statistics and redraws, so the bound frame buffer again
    // holds the frame with its texts once the ground has been read.
    ~LabelsHidden() {
        for (Node* label : _labels) {
            label->setVisible(true);
        }
        Director::getInstance()->setDisplayStats(_statistics);
        Director::getInstance()->redrawFrame();
    }
    LabelsHidden(const LabelsHidden&) = delete;
    LabelsHidden& operator=(const LabelsHidden&) = delete;

private:
    std::vector<Node*> _labels;
    bool _statistics;
};

} // namespace

TextGround TextGround::read() {
    Director* director = Director::getInstance();
    const GLView* view = director->getOpenGLView();
    TextGround ground;
    if (view == nullptr) {
        return ground;
    }
    ground._width = static_cast<int>(view->getFrameSize().width);
    ground._height = static_cast<int>(view->getFrameSize().height);
    // Both values follow from mapping the design origin and unit steps. For example, if design
    // (1,0) lands 2 pixels right of where (0,0) lands, then `_perPoint.x` is 2.
    ground._origin = designToFramePixels(Vec2::ZERO);
    ground._perPoint = Vec2(designToFramePixels(Vec2(1, 0)).x - ground._origin.x,
                            designToFramePixels(Vec2(0, 1)).y - ground._origin.y);
    std::vector<Node*> labels;
    // Labels of the running scene and of the system views above it are both hidden, so the ground
    // holds neither.
    collectShownLabels(director->getRunningScene(), labels);
    collectShownLabels(director->existingOverlayRoot(), labels);
    const LabelsHidden hidden(std::move(labels));
    // Draws the frame with the labels hidden. `readFrame` then reads it before `hidden` is
    // destroyed and the texts come back.
    director->redrawFrame();
    ground._pixels = readFrame(ground._width, ground._height);
    return ground;
}

// The round draws its backdrop, which holds every piece but the figure, then the figure, into a
// target from the origin; this one is the window's size.
TextGround TextGround::readSharePicture(const GameScene& round) {
    TextGround ground;
    Node* backdrop = nullptr;
    Node* figure = nullptr;
    std::vector<Node*> labels;
    // A piece whose parent is the round is taken as the figure. Any other piece names its parent
    // as the backdrop, and when there are several, the last one wins. Labels are gathered under
    // every piece.
    for (Node* piece : round.sharePictureNodes()) {
        if (piece->getParent() == &round) {
            figure = piece;
        } else {
            backdrop = piece->getParent();
        }
        collectShownLabels(piece, labels);
    }
    Director* director = Director::getInstance();
    const Size window = director->getWinSize();
    RenderTexture* target = RenderTexture::create(static_cast<int>(std::ceil(window.width)),
                                                  static_cast<int>(std::ceil(window.height)));
    // With no backdrop or no target, the ground stays empty with zero size, so `under` answers
    // nothing for it.
    if (backdrop == nullptr || target == nullptr) {
        return ground;
    }
    const LabelsHidden hidden(std::move(labels));
    target->beginWithClear(0.0f, 0.0f, 0.0f, 1.0f);
    backdrop->visit();
    if (figure != nullptr) {
        figure->visit();
    }
    target->end();
    director->redrawFrame();
    // The image's rows run from the top. Hence the origin is set at the image's height and y steps
    // down. For example, with a height of 640 and a scale of 2, a point at y 10 falls on row 620.
    Image* image = target->newImage(true);
    if (image == nullptr) {
        return ground;
    }
    ground._width = image->getWidth();
    ground._height = image->getHeight();
    // The bytes are copied as four per pixel, the layout that `under` indexes.
    ground._pixels.assign(image->getData(), image->getData() + image->getDataLen());
    image->release();
    const float scale = director->getContentScaleFactor();
    ground._origin = Vec2(0.0f, static_cast<float>(ground._height));
    ground._perPoint = Vec2(scale, -scale);
    return ground;
}

// Returns the mean colour of every pixel the boxes cover, clipped to the picture. A pixel covered
// by two boxes counts twice. There is no answer when nothing is covered or the ground is empty.
std::optional<Color3B> TextGround::under(const std::vector<Rect>& boxes) const {
    double sum[3] = {};
    long count = 0;
    for (const Rect& box : boxes) {
        const Vec2 a = toPixels(Vec2(box.getMinX(), box.getMinY()));
        const Vec2 b = toPixels(Vec2(box.getMaxX(), box.getMaxY()));
        // Floor and ceiling widen the box to whole pixels. Min and max keep the bounds in order
        // when y runs downward. For example, rows 620 and 600 give top 600 and bottom 620.
        const int left = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x))));
        const int right = std::min(_width, static_cast<int>(std::ceil(std::max(a.x, b.x))));
        const int top = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y))));
        const int bottom = std::min(_height, static_cast<int>(std::ceil(std::max(a.y, b.y))));
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                // Pixels are stored row by row, four bytes each, and the fourth byte (alpha) is
                // skipped.
                const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) +
                                        static_cast<std::size_t>(x)) *
                                       4;
                for (std::size_t c = 0; c < 3; ++c) {
                    sum[c] += _pixels[at + c];
                }
                ++count;
            }
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    const auto mean = [&](std::size_t c) {
        return static_cast<uint8_t>(std::lround(sum[c] / static_cast<double>(count)));
    };
    return Color3B(mean(0), mean(1), mean(2));
}

// A point maps linearly into pixels, using the origin and the per-point step of each axis.
Vec2 TextGround::toPixels(Vec2 point) const {
    return Vec2(_origin.x + point.x * _perPoint.x, _origin.y + point.y * _perPoint.y);
}

} // namespace kovra::test
