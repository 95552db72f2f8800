// The pictures on the buttons' faces: flat, dark-outlined icons drawn around the painter's origin
// within about ±56 units (image space, y down), under the painter's current transform.
#pragma once

#include "tools/assetgen/Painter.h"

namespace kovra::assetgen {

enum class ButtonIcon {
    Play,
    ArrowLeft,
    ArrowRight,
    Cog,
    Person,
    TwoPeople,
    Restart,
    Share,
    Coin,
    CoinStack,
    Bag,
    Tick,
    Cross,
    Shirt,
    Hat,
    Shoe,
    Moustache,
    Comb,
    Glasses,
    MusicOn,
    MusicOff,
    SpeakerOn,
    SpeakerOff,
    BellOn,
    BellOff,
    Trophy,
    BarChart,
    Podium,
    Scroll,
    Controller,
};

// The accent colours the icons without colours of their own (play, arrows, people, restart, share,
// tick, cross).
void drawButtonIcon(Painter& painter, ButtonIcon icon, const Rgba& accent);

} // namespace kovra::assetgen
