// The touch recorder: a first-in-line listener that writes what it hears.
#include "app/native/TouchRecorder.h"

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

TouchRecorder::TouchRecorder(const std::string& path) {
    _file = std::fopen(path.c_str(), "w");
    if (_file == nullptr) {
        log("Touch recording %s cannot be written: %s", path.c_str(), std::strerror(errno));
        return;
    }
    std::fprintf(_file, "%.*s\n", static_cast<int>(kTouchScriptHeader.size()), kTouchScriptHeader.data());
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
    if (_listener != nullptr) {
        if (Director::hasInstance()) {
            Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        }
        _listener->release();
    }
    if (_file != nullptr) {
        std::fclose(_file);
    }
}

// Each line reaches the file at once, so a recording survives the program being killed.
void TouchRecorder::write(TouchPhase phase, const Touch* touch) {
    const TouchRecord record{Director::getInstance()->getTotalFrames(), phase, touch->getId(),
                             touch->getLocation()};
    std::fprintf(_file, "%s\n", formatTouchRecord(record).c_str());
    std::fflush(_file);
}

} // namespace kovra
