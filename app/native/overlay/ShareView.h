// The share panel: the score picture, the text and the link, to copy, save or open.
#pragma once

#include "app/native/overlay/OverlayView.h"
#include "engine/core/Data.h"
#include "game/shell/ShareSheet.h"

#include <functional>
#include <optional>

namespace kovra {

class Clipboard;

// COPY TEXT puts the text and the link on the clipboard and then reads TEXT COPIED; SAVE PICTURE
// copies the picture into the writable folder's "shared" folder and shows where, on one line under the
// picture; OPEN LINK closes the panel and opens the link the way every address is opened; CLOSE closes.
// A picture that cannot be read leaves the text and the link (and no SAVE PICTURE).
class ShareView : public OverlayView {
public:
    using LinkOpener = std::function<void(const std::string& url)>;
    using Clock = std::function<std::time_t()>;

    static ShareView* create(
        const ShareRequest& request, Clipboard& clipboard, LinkOpener openLink,
        Clock clock = [] { return std::time(nullptr); });

    bool hasPicture() const { return !_picture.isNull(); }
    // Where SAVE PICTURE wrote the picture last; empty before.
    const std::string& getSavedPath() const { return _savedPath; }

private:
    bool build(const ShareRequest& request, Clipboard& clipboard, LinkOpener openLink, Clock clock);
    void showPicture();
    float roomForPicture() const;
    void savePicture();
    void showSaved();

    ShareRequest _request;
    Clipboard* _clipboard = nullptr;
    LinkOpener _openLink;
    Clock _clock;
    Data _picture; // the PNG's bytes
    std::string _savedPath;
    std::optional<std::size_t> _savedLine; // the line that says where, once there is one
};

} // namespace kovra
