// The clipboard the share and link panels copy to.
#pragma once

#include <string>

namespace kovra {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual void setText(const std::string& text) = 0;
    virtual std::string getText() const = 0;
};

// The window system's clipboard through SDL while the program has a window. Without one (headless),
// the text stays within the game, and the log says so once.
class SdlClipboard : public Clipboard {
public:
    void setText(const std::string& text) override;
    std::string getText() const override;

private:
    std::string _kept; // the last text, for a headless run
    bool _toldHeadless = false;
};

} // namespace kovra
