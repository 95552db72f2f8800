// The round layer's score sharing: the picture of the dressed figure, the logo, the mode and the
// points rendered offscreen and saved as "sharePic.png", the "SHARE SCORE?" popup showing it, and the
// share sheet its OK opens.
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/GameOverRules.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/EquipperNode.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/MakerLinks.h"
#include "game/shell/ShareSheet.h"

#include <algorithm>

using namespace kovra;

namespace {

constexpr const char* kShareFont = "mainFont.fnt";
constexpr const char* kShareOverlayFont = "mainFontOverlay.fnt";
constexpr Color3B kSharePopupColour{85, 119, 252};
constexpr int kFigureZ = -1999;
// Over the backdrop's tiles (local z 1), under the frame.
constexpr int kSharePictureZ = 2;
constexpr int kFrameZ = 10;
constexpr int kSharePopupZ = 2000;
// Where the frame's inner edges lie: right, of the picture's width; bottom, of its height.
constexpr float kFrameInnerRight = 0.93f;
constexpr float kFrameInnerBottom = 0.09f;
// Between the mode's line and the points' line, of the mode's line height; with the room the lines
// keep around their letters, the letters stand a third of their height apart.
constexpr float kPictureLineGap = 0.25f;
// Kept free between the logo and the mode's line, and between the points' line and the frame's bottom
// edge, of the logo's height.
constexpr float kTextMargin = 0.1f;

// The least scale at which the label's face has capitals kLeastCapitalPixels tall in the picture,
// which is drawn at the content scale; 0 when they cannot be measured.
float leastPictureScale(const DoubleLabel* label) {
    return factorToLeastCapitals(capitalHeight(label->overlayLabel) *
                                 Director::getInstance()->getContentScaleFactor());
}

// A label of the picture: the HUD's colour, anchored and aligned left, scaled to a share of the logo's
// height, or smaller when it would be wider than the room right of it, but never smaller than a
// player reads.
DoubleLabel* pictureLabel(const std::string& text, Color3B colour, float height, float maxWidth) {
    DoubleLabel* label = DoubleLabel::create();
    label->setup(kShareFont, kShareOverlayFont);
    label->setColor(colour);
    label->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    for (Label* inner : {label->mainLabel, label->overlayLabel}) {
        if (inner != nullptr) {
            inner->setHorizontalAlignment(TextHAlignment::LEFT);
        }
    }
    label->setString(text);
    const Size box = label->getBoundingBox().size;
    if (box.width > 0.0f && box.height > 0.0f) {
        label->setScale(
            std::max(std::min(height / box.height, maxWidth / box.width), leastPictureScale(label)));
    }
    return label;
}

// The mode over the points, a quarter of the mode's line between them, in the middle of the room from
// top to bottom; both shrink alike where they would not fit, the mode no further than a player reads.
void stackLines(DoubleLabel* mode, DoubleLabel* points, float top, float bottom) {
    const auto height = [](const DoubleLabel* label) {
        return label->getBoundingBox().size.height;
    };
    const float needed = (1.0f + kPictureLineGap) * height(mode) + height(points);
    if (needed > top - bottom && needed > 0.0f && top > bottom) {
        const float shrink = (top - bottom) / needed;
        mode->setScale(mode->getScaleX() * std::max(shrink, leastPictureScale(mode) / mode->getScaleX()));
        // The points, the larger line, give up what the mode could not.
        const float pointsRoom = top - bottom - (1.0f + kPictureLineGap) * height(mode);
        points->setScale(points->getScaleX() * std::min(shrink, pointsRoom / height(points)));
    }
    const float stackTop =
        (top + bottom) / 2 + ((1.0f + kPictureLineGap) * height(mode) + height(points)) / 2;
    mode->setPositionY(stackTop - height(mode) / 2);
    points->setPositionY(stackTop - (1.0f + kPictureLineGap) * height(mode) - height(points) / 2);
}

// The figure dressed and posed "ready" for the picture (every figure file holds that pose, in its own
// weapon; dressing sets the weapon's own ready pose, so the pose comes after it); null (logged)
// without its skeleton. It is measured dressed, since the outfit is part of what is drawn, and placed
// by its box, since the skeleton's origin is not at its feet: centred 0.85 box widths from the left,
// standing on the frame's inner edge, so the whole figure shows inside the frame.
skel::SkeletonAnimation* pictureFigure(AppDelegate& app, const PlayerCharacter& player, Size picture) {
    auto* figure = skel::SkeletonAnimation::createWithData(app.getSkeletonData(player.skeletonFile));
    if (figure == nullptr) {
        log("GameScene: no figure %s for the share picture", player.skeletonFile.c_str());
        return nullptr;
    }
    EquipperNode::equipAll(app.equipped, figure);
    figure->setAnimation(0, "ready", true);
    figure->update(1.0f);
    const float box = figure->getBoundingBox().size.height;
    figure->setScale(box > 0.0f ? 0.45f * picture.width / box : 1.0f);
    figure->update(0.0f);
    const Rect drawn = figure->getBoundingBox();
    figure->setPosition(Vec2(0.85f * drawn.size.width - drawn.getMidX(),
                             kFrameInnerBottom * picture.height - drawn.getMinY()));
    return figure;
}

} // namespace

// Pieces of an earlier picture leave their parents now but live to the end of the frame, since the
// renderer may still hold their commands.
void GameScene::removeSharePieces() {
    for (Node* piece : _sharePieces) {
        piece->retain();
        piece->removeFromParent();
        piece->autorelease();
    }
    _sharePieces.clear();
}

void GameScene::shareScore() {
    const float pictureWidth = kSharePictureWidthShare * visibleSize.width;
    const float pictureHeight = pictureWidth * kSharePictureAspect;
    Node* backdrop = background != nullptr ? background : this;
    removeSharePieces();

    if (skel::SkeletonAnimation* figure = pictureFigure(*app, *player, Size(pictureWidth, pictureHeight))) {
        addChild(figure, kFigureZ);
        _sharePieces.push_back(figure);
    }
    Sprite* logo = Sprite::createWithSpriteFrameName("logo.png");
    if (logo == nullptr || logo->getContentSize().width <= 0.0f) {
        log("GameScene: no logo for the share picture");
        logo = Sprite::create();
        logo->setContentSize(Size(1, 1));
    }
    logo->setScale(0.62f * pictureWidth / logo->getContentSize().width);
    const Size logoBox = logo->getBoundingBox().size;
    logo->setPosition(Vec2(pictureWidth - 0.6f * logoBox.width, pictureHeight - 0.85f * logoBox.height));
    backdrop->addChild(logo, kSharePictureZ);
    _sharePieces.push_back(logo);

    // With wide letters the texts would run past the frame: they keep inside its inner edge.
    const float textX = logo->getPositionX() - 0.4f * logoBox.width;
    const float textRoom = kFrameInnerRight * pictureWidth - textX;
    DoubleLabel* mode = pictureLabel(app->getModeName(true, true, -10) + " MODE", scoreLabel->getColor(),
                                     0.55f * logoBox.height, textRoom);
    DoubleLabel* points =
        pictureLabel(pointsText(score), scoreLabel->getColor(), 0.85f * logoBox.height, textRoom);
    const float margin = kTextMargin * logoBox.height;
    stackLines(mode, points, logo->getPositionY() - 0.5f * logoBox.height - margin,
               kFrameInnerBottom * pictureHeight + margin);
    for (DoubleLabel* label : {mode, points}) {
        label->setPositionX(textX);
        backdrop->addChild(label, kSharePictureZ);
        _sharePieces.push_back(label);
    }

    const std::string path = FileUtils::getInstance()->getWritablePath() + kSharePictureFile;
    FileUtils::getInstance()->removeFile(path);
    if (Sprite* frame = Sprite::createWithSpriteFrameName("sharePicBorder.png")) {
        frame->setPosition(Vec2(pictureWidth / 2, pictureHeight / 2));
        frame->setScale(0.975f * pictureWidth / frame->getContentSize().width);
        backdrop->addChild(frame, kFrameZ);
        _sharePieces.push_back(frame);
    }

    // The picture's pieces are the backdrop's children, so visiting it draws each of them once.
    RenderTexture* target =
        RenderTexture::create(static_cast<int>(pictureWidth), static_cast<int>(pictureHeight));
    if (target == nullptr) {
        log("GameScene: no offscreen target for the share picture; nothing to share but the text");
        *_sharePictureSaved = false;
        return;
    }
    target->begin();
    backdrop->visit();
    if (!_sharePieces.empty() && _sharePieces.front()->getParent() == this) {
        _sharePieces.front()->visit();
    }
    target->end();
    // A fresh flag per picture: an earlier save that ends late cannot speak for this one.
    _sharePictureSaved = std::make_shared<bool>(false);
    target->saveToFile(kSharePictureFile, Image::Format::PNG, true,
                       [saved = _sharePictureSaved](RenderTexture*, const std::string& file, bool ok) {
                           *saved = ok;
                           if (!ok) {
                               log("GameScene: the share picture %s was not saved", file.c_str());
                           }
                       });

    Sprite* picture = Sprite::createWithTexture(target->getSprite()->getTexture());
    picture->setPosition(Vec2(visibleSize.width / 2, visibleSize.height / 2));
    picture->setRotationSkewX(180.0f);
    KovraPopup* popup = KovraPopup::create();
    if (popup == nullptr) {
        return;
    }
    popup->setCallback(CallFunc::create([this] { showShareSheet(0.0f); }));
    popup->showPopup(KovraPopup::OkNo, kSharePopupColour, true, "SHARE SCORE?", "", false, "", "");
    popup->sharePopupWithSprite(picture);
    popup->setVisible(false);
    addChild(popup, kSharePopupZ, kSharePopupTag);
    app->addPopupToQueue(popup);
}

// A picture that did not reach its file is left out, never an older one in its place.
void GameScene::showShareSheet(float) {
    ShareRequest request;
    request.text = shareText(score, app->getModeName(true, false, -10));
    request.link = std::string(kShareLinkUrl);
    if (*_sharePictureSaved) {
        request.picturePath = FileUtils::getInstance()->getWritablePath() + kSharePictureFile;
    } else {
        log("GameScene: the share picture was not saved; sharing the text and the link only");
    }
    app->platform.share->show(request);
}
