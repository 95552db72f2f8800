// LabelTextFormatter: the layout steps of a label — placing the letters, wrapping lines, aligning
// them.
#pragma once

namespace kovra {

class Label;

// Stateless; each step reads and writes the label's layout fields. Letter positions are the top-left
// corners of the quads in points; the pen runs in pixels (points × the content scale factor).
class LabelTextFormatter {
public:
    LabelTextFormatter() = delete;

    // Places every letter from the atlas's definitions, breaking lines at '\n', applying kerning and
    // the vertical alignment in a fixed height, and sets the label's content size. False only for
    // an empty text.
    static bool createStringSprites(Label* label);
    // Rewrites the laid-out text with '\n' where it passes the maximum line width: between words,
    // or between any two letters of CJK text. A word wider than the limit stays whole.
    static bool multilineText(Label* label);
    // Shifts each line for centre or right alignment within the content width (or the fixed width).
    static bool alignText(Label* label);
};

} // namespace kovra
