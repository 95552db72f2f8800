// The share sheet on Linux: the share panel over the game.
#pragma once

#include "app/native/overlay/ShareView.h"
#include "game/shell/ShareSheet.h"

namespace kovra {

class OverlayShareSheet : public ShareSheet {
public:
    OverlayShareSheet(Clipboard& clipboard, ShareView::LinkOpener openLink)
        : _clipboard(clipboard), _openLink(std::move(openLink)) {}

    void show(const ShareRequest& request) override;

private:
    Clipboard& _clipboard;
    ShareView::LinkOpener _openLink;
};

} // namespace kovra
