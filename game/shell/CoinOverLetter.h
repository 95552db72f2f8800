// A coin standing in the place of the letter it stands for, the C of a coin count.
#pragma once

class DoubleLabel;

namespace kovra {
class Label;
class Sprite;
} // namespace kovra

// Centres the coin on the label's letter and stops drawing the letter: our C is wider than the round
// coin, and its ends would show beside it. False (nothing moves) when the label has no such letter,
// or the coin no parent to be placed in.
bool coverLetterWithCoin(kovra::Sprite* coin, kovra::Label* label, int letterIndex);
// The same for both labels of a double label.
bool coverLetterWithCoin(kovra::Sprite* coin, DoubleLabel* label, int letterIndex);
