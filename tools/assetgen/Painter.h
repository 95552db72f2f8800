// Anti-aliased drawing of paths into a bitmap: fills (solid or shaded), strokes with round joins
// and caps, outlined fills, placed bitmaps and lettering, under a stack of transforms.
#pragma once

#include "tools/assetgen/Bitmap.h"
#include "tools/assetgen/Path.h"

#include <functional>
#include <string_view>
#include <vector>

namespace kovra::assetgen {

enum class FillRule { NonZero, EvenOdd };

// The colour of a point given in the painter's user space (before its transform).
using Shader = std::function<Rgba(Point)>;

Shader linearGradient(Point from, const Rgba& fromColour, Point to, const Rgba& toColour);
Shader radialGradient(Point centre, float radius, const Rgba& inner, const Rgba& outer);

// DejaVu Sans and DejaVu Sans Bold (fonts-dejavu-core).
enum class Face { Regular, Bold };

// The outline of the text with the pen starting at (0, 0) on the baseline, at the face's pixel
// size (em height). Characters the face lacks are skipped.
Path textPath(std::string_view text, Face face, float pixelSize);
// The text scaled so that its capitals are capHeight tall, with the box around its ink centred on
// the point; a text wider than maxWidth (when maxWidth > 0) is narrowed to it.
Path textCentred(std::string_view text, Face face, float capHeight, Point centre, float maxWidth = 0.0f);

class Painter {
public:
    explicit Painter(Bitmap& target) : _target(target) {}

    Bitmap& target() { return _target; }

    // The transform maps user space to the bitmap's pixels; the operations below apply after
    // (inside) the current one, as in a canvas API.
    void save();
    void restore();
    void translate(float x, float y);
    void rotate(float degrees);
    void scale(float sx, float sy);
    void transform(const Affine& transform);
    const Affine& currentTransform() const { return _transform; }

    void fill(const Path& path, const Rgba& colour, FillRule rule = FillRule::NonZero);
    void fill(const Path& path, const Shader& shader, FillRule rule = FillRule::NonZero);
    // A line of the given width (in user units) along every contour, with round joins and caps.
    void stroke(const Path& path, float width, const Rgba& colour);
    // The fill, then the outline centred on its edge.
    void fillOutlined(const Path& path, const Rgba& fill, const Rgba& outline, float outlineWidth);
    // The bitmap placed with its top-left corner at (x, y) in user space, sampled bilinearly.
    void drawBitmap(const Bitmap& bitmap, float x, float y, float opacity = 1.0f);

private:
    void fillContours(const std::vector<std::vector<Point>>& contours, const Shader* shader,
                      const Rgba& colour, FillRule rule);

    Bitmap& _target;
    Affine _transform;
    std::vector<Affine> _saved;
};

} // namespace kovra::assetgen
