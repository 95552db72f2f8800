// The host's --record-touches option.
#pragma once

#include "engine/platform/AtomicFile.h"
#include "engine/platform/linux/InputTranslation.h"

#include <string>

namespace kovra {

class EventListenerTouchOneByOne;
class Touch;

// Writes every touch the game receives to a touches file, line by line as they come, with the number
// of frames drawn before it and its design point. The lines go to a file of their own beside the
// target, which takes the target's place whole when the recording finishes: a recording already there
// is left as it was until then, and for good when the new one cannot be written whole (a full disk).
// A run that is killed leaves its lines in that file (the target's name and ".tmp-" with six letters).
// Listens ahead of every other listener and takes nothing from them.
class TouchRecorder {
public:
    // Why no recording may be written at the path (a file there that is not a touches file), or empty.
    static std::string refusal(const std::string& path);

    // Starts the file beside the target and writes its header; failures are logged by finish().
    explicit TouchRecorder(const std::string& path);
    ~TouchRecorder();
    TouchRecorder(const TouchRecorder&) = delete;
    TouchRecorder& operator=(const TouchRecorder&) = delete;

    // Whether the file beside the target was made and every line so far reached it.
    bool isOpen() const { return _file.good(); }
    // Stops recording and puts the file in the target's place, once: whether every touch reached it there
    // (false, logged, when the file could not be made, a write failed, or what is at the target now may
    // not be replaced).
    bool finish();

private:
    void write(TouchPhase phase, const Touch* touch);

    std::string _path;
    AtomicFileWriter _file;
    EventListenerTouchOneByOne* _listener = nullptr; // retained
    bool _finished = false;
    bool _written = false; // what finish() found
};

} // namespace kovra
