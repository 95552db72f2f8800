// The layout a developer page keeps at every frame size, read from its nodes' boxes in world points:
// each part lies inside the visible area, no two parts overlap, and no line crosses a part.
#pragma once

#include "engine/math/AffineTransform.h"
#include "engine/math/Rect.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace kovra::test {

// Something a page shows: a text, a widget, a button, a line.
struct PagePart {
    std::string name;
    Rect box; // world points
};

// The node's content box in world points.
inline Rect worldContentBox(const Node* node) {
    return RectApplyAffineTransform(Rect(Vec2::ZERO, node->getContentSize()),
                                    node->getNodeToWorldAffineTransform());
}

namespace page_fit {

// Edges are antialiased: boxes may meet or reach past the frame by this much.
constexpr float kSlack = 1.0f;

inline bool overlap(const Rect& a, const Rect& b) {
    const float width = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
    const float height = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
    return width > kSlack && height > kSlack;
}

inline std::string describe(const PagePart& part) {
    std::ostringstream out;
    out << part.name << " (" << part.box.getMinX() << ", " << part.box.getMinY() << ")-("
        << part.box.getMaxX() << ", " << part.box.getMaxY() << ")";
    return out.str();
}

} // namespace page_fit

// One line for each part that reaches out of the visible area and each pair of parts that overlap.
inline std::vector<std::string> pageFitFaults(const std::vector<PagePart>& parts) {
    const Director* director = Director::getInstance();
    const Rect area(director->getVisibleOrigin(), director->getVisibleSize());
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Rect& box = parts[i].box;
        if (box.getMinX() < area.getMinX() - page_fit::kSlack ||
            box.getMinY() < area.getMinY() - page_fit::kSlack ||
            box.getMaxX() > area.getMaxX() + page_fit::kSlack ||
            box.getMaxY() > area.getMaxY() + page_fit::kSlack) {
            faults.push_back(page_fit::describe(parts[i]) + " leaves the frame");
        }
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            if (page_fit::overlap(box, parts[j].box)) {
                faults.push_back(page_fit::describe(parts[i]) + " overlaps " + page_fit::describe(parts[j]));
            }
        }
    }
    return faults;
}

// One line for each line that crosses a part.
inline std::vector<std::string> crossingFaults(const std::vector<PagePart>& lines,
                                               const std::vector<PagePart>& parts) {
    std::vector<std::string> faults;
    for (const PagePart& line : lines) {
        for (const PagePart& part : parts) {
            if (page_fit::overlap(line.box, part.box)) {
                faults.push_back(page_fit::describe(line) + " crosses " + page_fit::describe(part));
            }
        }
    }
    return faults;
}

} // namespace kovra::test
