// The host's --screenshot option: what the last drawn frame showed, saved as PNG.
#pragma once

#include <string>
#include <vector>

namespace kovra {

class EventListenerCustom;

// Reads the frame back after each draw (before it is presented, while its pixels are defined) and
// writes the last one to a PNG file when asked. Debug aid; costs one read-back per frame.
class ScreenCapture {
public:
    explicit ScreenCapture(std::string path);
    ~ScreenCapture();
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    // Why no screenshot may be written at the path (a file there that is not a PNG picture), or empty.
    static std::string refusal(const std::string& path);

    // Saves the last captured frame; false (logged) when no frame was drawn, the file there may not be
    // replaced, or writing failed.
    bool save() const;

private:
    void capture();

    std::string _path;
    EventListenerCustom* _listener = nullptr; // retained
    std::vector<unsigned char> _pixels;       // RGBA, bottom row first as GL reads them
    int _width = 0;
    int _height = 0;
};

} // namespace kovra
