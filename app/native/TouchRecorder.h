// The host's --record-touches option.
#pragma once

#include "engine/platform/linux/InputTranslation.h"

#include <cstdio>
#include <string>

namespace kovra {

class EventListenerTouchOneByOne;
class Touch;

// Writes every touch the game receives to a touches file, line by line as they come, with the number
// of frames drawn before it and its design point. Listens ahead of every other listener and takes
// nothing from them.
class TouchRecorder {
public:
    // Why no recording may be written at the path (a file there that is not a touches file), or empty.
    static std::string refusal(const std::string& path);

    // Opens (replacing) the file and writes its header; isOpen() tells whether that worked (logged).
    explicit TouchRecorder(const std::string& path);
    ~TouchRecorder();
    TouchRecorder(const TouchRecorder&) = delete;
    TouchRecorder& operator=(const TouchRecorder&) = delete;

    bool isOpen() const { return _file != nullptr; }
    // Stops recording and closes the file: whether every touch reached it (false, logged, when the file
    // could not be opened or a write failed).
    bool finish();

private:
    void write(TouchPhase phase, const Touch* touch);

    std::string _path;
    std::FILE* _file = nullptr;
    EventListenerTouchOneByOne* _listener = nullptr; // retained
    bool _written = false;                           // the header and every line so far reached the file
};

} // namespace kovra
