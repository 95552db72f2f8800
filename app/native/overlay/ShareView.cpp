// The share panel's picture and its three actions.
#include "app/native/overlay/ShareView.h"

#include "app/native/desktop/Clipboard.h"
#include "app/native/overlay/OverlayStyle.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "game/shell/DoubleLabel.h"

#include <algorithm>
#include <new>

namespace kovra {
namespace {

constexpr const char* kCopyCaption = "COPY TEXT";
// The button says itself that the text was copied: a notice would wait for the panel to close.
constexpr const char* kCopiedCaption = "TEXT COPIED";
constexpr float kPictureHeightShare = 0.34f; // of the panel
constexpr const char* kSharedFolder = "shared/";
constexpr float kSavedLineGap = 0.02f;  // of the panel's height, kept free above the buttons
constexpr float kSavedLineWidth = 0.9f; // of the panel's width
constexpr float kSavedLineRows = 3.0f;  // "Saved to", then the path's folder and its file
// Between the text and the link, of a line's height: the text's last line has letters that reach down
// to its line's foot, and the link's reach up to its line's top.
constexpr float kParagraphGap = 0.15f;

std::string pictureName(std::time_t time) {
    std::tm fields{};
    ::localtime_r(&time, &fields);
    char name[40];
    std::strftime(name, sizeof name, "score-%Y%m%d-%H%M%S.png", &fields);
    return name;
}

} // namespace

ShareView* ShareView::create(const ShareRequest& request, Clipboard& clipboard, LinkOpener openLink,
                             Clock clock) {
    auto* view = new (std::nothrow) ShareView();
    if (view != nullptr && view->build(request, clipboard, std::move(openLink), std::move(clock))) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool ShareView::build(const ShareRequest& request, Clipboard& clipboard, LinkOpener openLink, Clock clock) {
    _request = request;
    _clipboard = &clipboard;
    _openLink = std::move(openLink);
    _clock = std::move(clock);
    if (!initWithTitle("SHARE YOUR SCORE", overlay::kPanelTint, 0.8f, 0.86f)) {
        return false;
    }
    addText(_request.text, overlay::kSmallTextHeight);
    addSpace(kParagraphGap * overlay::kSmallTextHeight);
    addText(_request.link, overlay::kSmallTextHeight);
    _picture = FileUtils::getInstance()->getDataFromFile(_request.picturePath);
    if (_picture.isNull()) {
        log("Share: the picture %s cannot be read; the text and link are shared alone",
            _request.picturePath.c_str());
    } else {
        showPicture();
    }
    addButton(kCopyCaption, [this] {
        _clipboard->setText(_request.text + " " + _request.link);
        renameButton(kCopyCaption, kCopiedCaption);
    });
    if (hasPicture()) {
        addButton("SAVE PICTURE", [this] { savePicture(); });
    }
    addButton("OPEN LINK", [this] {
        const LinkOpener openLink = _openLink;
        const std::string link = _request.link;
        close();
        if (openLink) {
            openLink(link);
        }
    });
    addButton("CLOSE", [this] { close(); });
    return true;
}

// Decoded here rather than through the texture cache, which would keep an older picture of the same
// name.
void ShareView::showPicture() {
    auto* image = new (std::nothrow) Image();
    auto* texture = new (std::nothrow) Texture2D();
    if (image != nullptr && texture != nullptr &&
        image->initWithImageData(_picture.getBytes(), _picture.getSize()) && texture->initWithImage(image)) {
        if (Sprite* sprite = Sprite::createWithTexture(texture)) {
            const Size panel = getPanelSize();
            const Size size = sprite->getContentSize();
            const float scale = std::min({panel.height * kPictureHeightShare / size.height,
                                          panel.width * 0.8f / size.width, roomForPicture() / size.height});
            sprite->setScale(scale);
            addContentLine(sprite);
        }
    } else {
        log("Share: the picture %s does not decode", _request.picturePath.c_str());
    }
    if (image != nullptr) {
        image->release();
    }
    if (texture != nullptr) {
        texture->release();
    }
}

void ShareView::savePicture() {
    const std::string folder = FileUtils::getInstance()->getWritablePath() + kSharedFolder;
    FileUtils::getInstance()->createDirectory(folder);
    const std::string path = folder + pictureName(_clock());
    if (!writeFileAtomically(path, _picture.getBytes(), static_cast<std::size_t>(_picture.getSize()))) {
        return;
    }
    _savedPath = path;
    showSaved();
}

// On a wide screen the panel is low: the picture leaves room under it for the lines that say where it
// was saved.
float ShareView::roomForPicture() const {
    const float savedLine = kSavedLineRows * overlay::readableShare(overlay::kSmallTextHeight) *
                            Director::getInstance()->getWinSize().height;
    const float gaps = 2 * kSavedLineGap * getPanelSize().height;
    return std::max(0.0f, getTextCursor() - getButtonRowTop() - savedLine - gaps);
}

// One notice under the picture, replaced on the next press. The path has no space to break at: it
// breaks between its folder and its file, so that on a small screen it need not shrink under what a
// player reads; a longer one still shrinks to stay off the buttons.
void ShareView::showSaved() {
    const std::size_t file = _savedPath.find_last_of('/') + 1;
    const std::string notice = "Saved to " + _savedPath.substr(0, file) + "\n" + _savedPath.substr(file);
    DoubleLabel* line = nullptr;
    if (_savedLine) {
        line = setTextAt(*_savedLine, notice);
    } else {
        line = addText(notice, overlay::kSmallTextHeight);
        _savedLine = getTexts().size() - 1;
    }
    if (line == nullptr) {
        return;
    }
    const float top = line->getPositionY() + line->getContentSize().height * line->getScaleY() / 2;
    const float roomHeight = top - getButtonRowTop() - kSavedLineGap * getPanelSize().height;
    const float roomWidth = kSavedLineWidth * getPanelSize().width;
    const Size size(line->getContentSize().width * line->getScaleX(),
                    line->getContentSize().height * line->getScaleY());
    const float shrink = std::min({1.0f, roomWidth / size.width, roomHeight / size.height});
    if (shrink > 0.0f && shrink < 1.0f) {
        line->setScale(line->getScaleX() * shrink);
        line->setPositionY(top - size.height * shrink / 2);
    }
}

} // namespace kovra
