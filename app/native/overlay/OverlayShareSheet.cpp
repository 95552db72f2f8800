// Showing the share panel.
#include "app/native/overlay/OverlayShareSheet.h"

#include "app/native/overlay/SystemOverlayHost.h"

namespace kovra {

void OverlayShareSheet::show(const ShareRequest& request) {
    // Every call presents a new share panel; nothing looks for one already shown.
    if (SystemOverlayHost* host = SystemOverlayHost::shared()) {
        host->present(ShareView::create(request, _clipboard, _openLink));
    }
}

} // namespace kovra
