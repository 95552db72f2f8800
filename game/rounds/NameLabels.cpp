// A player's name kept readable: the scale's floor and the break onto more lines.
#include "game/rounds/NameLabels.h"

#include "engine/scene/Director.h"
#include "game/rounds/NodeBoxes.h"

#include <algorithm>

using namespace kovra;

namespace {

float framePixelsPerPoint() {
    const GLView* view = Director::getInstance()->getOpenGLView();
    return view != nullptr ? view->getScaleY() : 1.0f;
}

// The height of the label's tallest drawn letter, in its own space.
float tallestLetter(Label* label) {
    float tallest = 0.0f;
    for (int i = 0; const Label::LetterInfo* letter = label->getLetterInfo(i); ++i) {
        if (letter->def.validDefinition) {
            tallest = std::max(tallest, letter->contentSize.height);
        }
    }
    return tallest;
}

} // namespace

float readableNameScale(Label* name, float scale) {
    const float tallest = tallestLetter(name) * framePixelsPerPoint();
    return tallest > 0.0f ? std::max(scale, kLeastNameLetterPixels / tallest) : scale;
}

void wrapNameToWidth(Label* name, float width) {
    // Laid out whole first: a wrap made at another scale would not be redone.
    name->setMaxLineWidth(0);
    name->setLineBreakWithoutSpace(false);
    const float scale = name->getScaleX();
    if (boxWidth(name) <= width || scale <= 0.0f) {
        return;
    }
    // A label decides to wrap by its own width but wraps by its scaled one: at scale 1, with the width
    // in its own space, both agree. The lines stay when the scale comes back.
    name->setScale(1.0f);
    const float ownWidth = width / scale;
    name->setMaxLineWidth(static_cast<unsigned int>(std::max(ownWidth, 1.0f)));
    if (boxWidth(name) > ownWidth) {
        name->setLineBreakWithoutSpace(true);
    }
    boxWidth(name); // lays the lines out now, at scale 1
    name->setScale(scale);
}
