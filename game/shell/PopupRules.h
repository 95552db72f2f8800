// The popup's rules as data: the shade each tint's labels are drawn in, how long texts shrink, and
// the buttons of each button configuration.
#pragma once

#include "engine/math/Color.h"

#include <array>
#include <cstddef>
#include <string_view>

// ---- Tints ----------------------------------------------------------------------------------

// The labels' main shade for a tint; the overlay takes the tint itself.
struct TintPartner {
    kovra::Color3B tint;
    kovra::Color3B partner;
};

inline constexpr std::array<TintPartner, 8> kTintPartners{{
    {{13, 217, 2}, {9, 153, 2}},
    {{252, 144, 3}, {178, 120, 1}},
    {{255, 227, 64}, {168, 144, 1}},
    {{52, 87, 233}, {160, 177, 244}},
    {{148, 47, 254}, {199, 145, 254}},
    {{85, 119, 252}, {30, 54, 156}},
    {{176, 55, 253}, {102, 2, 155}},
    {{104, 242, 255}, {1, 167, 182}},
}};

// The tint's fixed partner, or the tint with every component halved (truncated).
kovra::Color3B tintPartner(kovra::Color3B tint);

// The title stands on the title band, which takes the tint: its face in white on a band dark enough
// to read white on, else in a deep shade of the tint, with its outline in the other of the two.
struct TitleShades {
    kovra::Color3B face;    // the overlay label
    kovra::Color3B outline; // the main label
};

// White reads on a band when it stands out from it at least this much (the contrast ratio of large
// text in the web's accessibility guidelines).
inline constexpr float kLeastTitleContrast = 3.0f;
// The deep shade keeps this share of each of the tint's components.
inline constexpr float kDeepShade = 0.3f;

TitleShades titleShades(kovra::Color3B tint);

// The message and the item name stand on the panel's near-white body, which is this colour at its
// darkest (at the bottom); the tint would vanish on it, so the letters' face takes the shade of the
// tint that reads there (as small text must, TextContrast.h), and their outline the lighter of the
// tint and its partner, light enough to set the dark faces apart (an outline as dark as the face
// fills the letters in).
inline constexpr kovra::Color3B kPopupBody{220, 224, 232};
// Between a message's face and its outline.
inline constexpr float kLeastOutlineContrast = 2.0f;

struct MessageShades {
    kovra::Color3B face;    // the overlay label
    kovra::Color3B outline; // the main label
};

MessageShades messageShades(kovra::Color3B tint);

// ---- Shrinking long texts (factors multiply the label's current scale) ----------------------

struct CaptionShrink {
    std::size_t fromBytes; // this many bytes or more
    float factor;
};

// Longest first: the first row the caption reaches applies.
inline constexpr std::array<CaptionShrink, 3> kCaptionShrinks{{{31, 0.55f}, {21, 0.6f}, {17, 0.75f}}};

// The factor for a caption of that many bytes; 1 when it keeps its size.
float captionShrink(std::size_t bytes);

// A message beside an icon shrinks when it is one line longer than this.
inline constexpr std::size_t kLongestPlainMessage = 28;
inline constexpr float kLongMessageShrink = 0.9f;

// The factor for a message shown beside an icon; 1 when it keeps its size.
float messageShrink(std::string_view message);

// ---- Buttons by configuration -----------------------------------------------------------------

// What a press of a button does, by the button's tag.
enum PopupButtonTag : int {
    kCloseTag = 0,          // closes the popup
    kCallbackTag = 1,       // runs the callback, then closes
    kSecondCallbackTag = 2, // runs the second callback, then closes
};

enum class ButtonPlacement {
    None,   // both buttons hidden
    Centre, // the OK button alone, in the middle
    Pair,   // OK (or option 1) on the left, NO (or option 2) on the right
};

// The button the back key presses: the cancel button, else the only one. Two options are two answers,
// neither of them a cancel.
enum class BackKeyPress {
    Nothing,
    OkButton,
    NoButton,
};

struct PopupButtons {
    ButtonPlacement placement;
    int okTag;
    int noTag;
    bool optionFrames; // the numbered option frames in place of OK and NO
    bool hourglass;    // a turning hourglass in the middle
    bool largeIcon;    // the large-icon layout, the message shown as the caption
    BackKeyPress backKey;
};

// By button configuration, 0 to 9.
inline constexpr std::array<PopupButtons, 10> kPopupButtons{{
    {ButtonPlacement::Centre, kCloseTag, kCloseTag, false, false, false, BackKeyPress::OkButton},
    {ButtonPlacement::Pair, kCallbackTag, kCloseTag, false, false, false, BackKeyPress::NoButton},
    {ButtonPlacement::Centre, kCallbackTag, kCloseTag, false, false, false, BackKeyPress::OkButton},
    {ButtonPlacement::None, kCloseTag, kCloseTag, false, true, false, BackKeyPress::Nothing},
    {ButtonPlacement::Pair, kCallbackTag, kSecondCallbackTag, true, false, false, BackKeyPress::Nothing},
    {ButtonPlacement::None, kCloseTag, kCloseTag, false, false, false, BackKeyPress::Nothing},
    {ButtonPlacement::Centre, kCloseTag, kCloseTag, false, false, true, BackKeyPress::OkButton},
    {ButtonPlacement::Pair, kCallbackTag, kSecondCallbackTag, false, false, true, BackKeyPress::NoButton},
    {ButtonPlacement::Pair, kCallbackTag, kCloseTag, false, false, false, BackKeyPress::NoButton},
    {ButtonPlacement::Pair, kCallbackTag, kCloseTag, false, false, false, BackKeyPress::NoButton},
}};

// The configuration's row; configuration 0's for a value outside 0 to 9.
const PopupButtons& popupButtons(int config);
