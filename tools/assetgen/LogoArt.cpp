// The title lettering and the credits picture: bold outlined words in the game's colours.
#include "tools/assetgen/LogoArt.h"

#include <algorithm>
#include <array>

namespace kovra::assetgen {
namespace {

using namespace ui;

// ---- Logo --------------------------------------------------------------------------------------

// The game's name over a ribbon with the subtitle; about 2.6 times wider than high so it fits
// beside the front end's figure.
Bitmap drawLogo() {
    Bitmap bitmap(1040, 400);
    Painter painter(bitmap);
    const Path title = textCentred("KOVRA", Face::Bold, 190.0f, {520.0f, 140.0f}, 900.0f);
    painter.save();
    painter.translate(0.0f, 16.0f);
    painter.stroke(title, 36.0f, kOutline);
    painter.fill(title, kOutline);
    painter.restore();
    painter.stroke(title, 36.0f, kOutline);
    painter.stroke(title, 16.0f, kWhite);
    painter.fill(title, linearGradient({0.0f, 45.0f}, kYellow.lighter(0.45f), {0.0f, 235.0f}, kOrange));

    Path tails;
    for (const float side : {-1.0f, 1.0f}) {
        const float x = 520.0f + side * 330.0f;
        const float end = 520.0f + side * 390.0f;
        tails.addPolygon(
            {{x, 300.0f}, {end, 300.0f}, {end - side * 30.0f, 345.0f}, {end, 390.0f}, {x, 390.0f}});
    }
    fillWithOutline(painter, tails, kPurple.darker(0.35f), 6.0f);
    Path ribbon;
    ribbon.addRoundRect(210.0f, 282.0f, 620.0f, 90.0f, 14.0f);
    fillWithOutline(painter, ribbon, linearGradient({210.0f, 0.0f}, kBlue, {830.0f, 0.0f}, kPurple), 6.0f);
    drawLettering(painter, "WIREBODY 2", 54.0f, {520.0f, 327.0f}, kWhite, 6.0f, 560.0f);

    fillWithOutline(painter, star({70.0f, 70.0f}, 40.0f, 16.0f, 5), kYellow, 6.0f);
    fillWithOutline(painter, star({978.0f, 228.0f}, 30.0f, 12.0f, 5), kCyan, 6.0f);
    return bitmap;
}

// ---- Credits -----------------------------------------------------------------------------------

struct CreditLine {
    std::string_view text;
    float capHeight;
    float y;
    Rgba colour;
};

constexpr Rgba kHeading = kCyan;
// Every line under the title is lettered as tall: the page shows the picture at 0.175 of its size on the
// smallest frame, where capitals of 56 stand 9.8 pixels tall.
constexpr float kLineCapitals = 56.0f;
constexpr std::array<CreditLine, 8> kCreditLines{{
    {"CREDITS", 100.0f, 110.0f, kYellow},
    {"GAME, ENGINE AND TOOLS", kLineCapitals, 250.0f, kHeading},
    {"The Kovra team", kLineCapitals, 335.0f, kWhite},
    {"ART, MUSIC AND SOUND", kLineCapitals, 445.0f, kHeading},
    {"The Kovra asset tools", kLineCapitals, 530.0f, kWhite},
    {"LETTERING", kLineCapitals, 640.0f, kHeading},
    {"DejaVu Sans", kLineCapitals, 725.0f, kWhite},
    {"THANK YOU FOR PLAYING!", kLineCapitals, 880.0f, kOrange},
}};
constexpr float kCreditsWidth = 1200.0f;
constexpr float kCreditsHeight = 1000.0f;
constexpr float kLineWidth = 1080.0f; // the widest a line is lettered

} // namespace

const std::vector<ui::FrameArt>& logoFrameArt() {
    static const std::vector<ui::FrameArt> art{
        {"logo.png", drawLogo},
    };
    return art;
}

Bitmap drawCredits() {
    Bitmap bitmap(static_cast<int>(kCreditsWidth), static_cast<int>(kCreditsHeight));
    Painter painter(bitmap);
    Path panel;
    panel.addRoundRect(8.0f, 8.0f, 1184.0f, 984.0f, 56.0f);
    painter.fill(panel, kOutline.withAlpha(0.8f));
    painter.stroke(panel, 6.0f, kWhite.withAlpha(0.3f));
    for (const CreditLine& line : kCreditLines) {
        drawLettering(painter, line.text, line.capHeight, {kCreditsWidth / 2, line.y}, line.colour,
                      line.capHeight * 0.12f, kLineWidth);
    }
    painter.stroke(line({360.0f, 800.0f}, {840.0f, 800.0f}), 5.0f, kWhite.withAlpha(0.3f));
    const Box title = textCentred(kCreditLines.front().text, Face::Bold, kCreditLines.front().capHeight,
                                  {600.0f, kCreditLines.front().y})
                          .bounds();
    for (const float x : {title.left - 70.0f, title.right + 70.0f}) {
        fillWithOutline(painter, star({x, kCreditLines.front().y}, 34.0f, 14.0f, 5), kYellow, 5.0f);
    }
    return bitmap;
}

// Of every line, the smallest capitals, the narrowest strokes (a line wider than its room is narrowed)
// and the least room to the picture's sides.
CreditsWord creditsSmallestWord() {
    CreditsWord smallest{kCreditLines.front().text, {}, kCreditsHeight};
    smallest.sizes = {kCreditLines.front().capHeight, kCreditsWidth, kCreditsWidth};
    for (const CreditLine& line : kCreditLines) {
        const float natural = textCentred(line.text, Face::Bold, line.capHeight, {}).bounds().width();
        const float width =
            textCentred(line.text, Face::Bold, line.capHeight, {}, kLineWidth).bounds().width();
        if (line.capHeight < smallest.sizes.capHeight) {
            smallest.word = line.text;
            smallest.sizes.capHeight = line.capHeight;
        }
        const float stroke = boldStrokeWidth(line.capHeight) * (natural > 0.0f ? width / natural : 1.0f);
        smallest.sizes.strokeWidth = std::min(smallest.sizes.strokeWidth, stroke);
        smallest.sizes.endRoom = std::min(smallest.sizes.endRoom, (kCreditsWidth - width) / 2);
    }
    return smallest;
}

} // namespace kovra::assetgen
