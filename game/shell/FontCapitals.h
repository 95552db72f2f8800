// How tall a bitmap font's capitals are drawn: what a player reads of a text's size, where the line's
// height and a letter's cell also hold the room for accents, descenders and an outline.
#pragma once

namespace kovra {
class Label;
}

// The height of the label's capitals in its own points: the rows of the font page's letter H that are
// at least half covered. 0 when the label has no bitmap font, or its page or its H cannot be read.
// Each font is read once.
float capitalHeight(const kovra::Label* label);
