// The touch recorder: a first-in-line listener that writes what it hears.
#include "app/native/TouchRecorder.h"

#include "app/native/OutputFile.h"
#include "app/native/TouchScript.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace kovra {

// Whether an existing file may be replaced is decided by outputRefusal from this header and
// description. Both the host and finish() rely on this one check.
std::string TouchRecorder::refusal(const std::string& path) {
    return outputRefusal(path, kTouchScriptHeader, "a touches file");
}

TouchRecorder::TouchRecorder(const std::string& path) : _path(path), _file(path) {
    // The header is written first, so the file starts with the line that parseTouchScript demands
    // before any record.
    const std::string header = std::string(kTouchScriptHeader) + "\n";
    _file.append(header.data(), header.size());
    _listener = EventListenerTouchOneByOne::create();
    // The listener is retained because it outlives the create call. finish() is the only place
    // that releases it.
    _listener->retain();
    _listener->onTouchBegan = [this](Touch* touch, Event*) {
        write(TouchPhase::Began, touch);
        // Returning true makes the dispatcher send this touch's later phases to this listener.
        // Swallowing is not turned on, so other listeners still get the touch.
        return true;
    };
    _listener->onTouchMoved = [this](Touch* touch, Event*) {
        write(TouchPhase::Moved, touch);
    };
    _listener->onTouchEnded = [this](Touch* touch, Event*) {
        write(TouchPhase::Ended, touch);
    };
    _listener->onTouchCancelled = [this](Touch* touch, Event*) {
        write(TouchPhase::Cancelled, touch);
    };
    // The lowest fixed priority makes this listener run before every other one, so it records each
    // touch before anything else can handle it.
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
        _listener, std::numeric_limits<int>::min());
}

TouchRecorder::~TouchRecorder() {
    finish();
}

// What is at the target is looked at again: a file made there since the start is not replaced either.
bool TouchRecorder::finish() {
    // The listener is removed and released before the `_finished` check, so this cleanup happens
    // whether finish() runs from the host or from the destructor. The dispatcher is only touched
    // while a Director still exists.
    if (_listener != nullptr) {
        if (Director::hasInstance()) {
            Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        }
        _listener->release();
        _listener = nullptr;
    }
    // Later calls do not commit again; they return what the first call found.
    if (_finished) {
        return _written;
    }
    _finished = true;
    // The target is checked again at finish time, because a file made there during recording must
    // not be overwritten either.
    if (const std::string refused = refusal(_path); !refused.empty()) {
        log("Touch recording %s not written: the file there %s", _path.c_str(), refused.c_str());
    } else if (!_file.commit()) {
        log("Touch recording %s cannot be written: %s", _path.c_str(), std::strerror(_file.error()));
    } else {
        _written = true;
    }
    return _written;
}

// Each line reaches the file at once, so a recording survives the program being killed.
void TouchRecorder::write(TouchPhase phase, const Touch* touch) {
    // The frame is the director's count of frames drawn so far. The point is the touch's location,
    // the same design space that injectTouch takes back on replay.
    const TouchRecord record{Director::getInstance()->getTotalFrames(), phase, touch->getId(),
                             touch->getLocation()};
    const std::string line = formatTouchRecord(record) + "\n";
    _file.append(line.data(), line.size());
}

} // namespace kovra
