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

std::string TouchRecorder::refusal(const std::string& path) {
    return outputRefusal(path, kTouchScriptHeader, "a touches file");
}

TouchRecorder::TouchRecorder(const std::string& path) : _path(path) {
    _file = std::fopen(path.c_str(), "w");
    if (_file == nullptr) {
        log("Touch recording %s cannot be written: %s", path.c_str(), std::strerror(errno));
        return;
    }
    _written = std::fprintf(_file, "%.*s\n", static_cast<int>(kTouchScriptHeader.size()),
                            kTouchScriptHeader.data()) > 0 &&
               std::fflush(_file) == 0;
    _listener = EventListenerTouchOneByOne::create();
    _listener->retain();
    _listener->onTouchBegan = [this](Touch* touch, Event*) {
        write(TouchPhase::Began, touch);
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
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
        _listener, std::numeric_limits<int>::min());
}

TouchRecorder::~TouchRecorder() {
    finish();
}

bool TouchRecorder::finish() {
    if (_listener != nullptr) {
        if (Director::hasInstance()) {
            Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        }
        _listener->release();
        _listener = nullptr;
    }
    if (_file == nullptr) {
        return false;
    }
    _written = std::fclose(_file) == 0 && _written;
    _file = nullptr;
    if (!_written) {
        log("Touch recording %s was not written whole", _path.c_str());
    }
    return _written;
}

// Each line reaches the file at once, so a recording survives the program being killed.
void TouchRecorder::write(TouchPhase phase, const Touch* touch) {
    const TouchRecord record{Director::getInstance()->getTotalFrames(), phase, touch->getId(),
                             touch->getLocation()};
    _written = std::fprintf(_file, "%s\n", formatTouchRecord(record).c_str()) > 0 &&
               std::fflush(_file) == 0 && _written;
}

} // namespace kovra
