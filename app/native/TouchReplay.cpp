// Replaying recorded touches frame by frame.
#include "app/native/TouchReplay.h"

#include "app/native/TouchInjection.h"

namespace kovra {

void TouchReplay::deliver(unsigned framesDrawn) {
    while (_next < _records.size() && _records[_next].frame <= framesDrawn) {
        const TouchRecord& record = _records[_next++];
        injectTouch(record.phase, record.id, record.point);
    }
}

} // namespace kovra
