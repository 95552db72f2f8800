// The coin over its letter.
#include "game/shell/CoinOverLetter.h"

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/shell/DoubleLabel.h"

using namespace kovra;

// Places the coin by converting the letter's position in two steps. The letter's position is in
// the label's space, so it goes to world space through the label and then into the coin's parent's
// space. This lands the coin on the letter wherever the two nodes sit in the tree.
bool coverLetterWithCoin(Sprite* coin, Label* label, int letterIndex) {
    Sprite* letter = label != nullptr ? label->getLetter(letterIndex) : nullptr;
    Node* place = coin != nullptr ? coin->getParent() : nullptr;
    if (letter == nullptr || place == nullptr) {
        return false;
    }
    coin->setPosition(place->convertToNodeSpace(label->convertToWorldSpace(letter->getPosition())));
    letter->setVisible(false);
    return true;
}

// The coin is placed by the main label's letter. The overlay's letter at the same index is only
// hidden, and an overlay without that letter still returns true.
bool coverLetterWithCoin(Sprite* coin, DoubleLabel* label, int letterIndex) {
    if (label == nullptr || !coverLetterWithCoin(coin, label->mainLabel, letterIndex)) {
        return false;
    }
    if (Sprite* face =
            label->overlayLabel != nullptr ? label->overlayLabel->getLetter(letterIndex) : nullptr) {
        face->setVisible(false);
    }
    return true;
}
