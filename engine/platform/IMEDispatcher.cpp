// Text input dispatch.
#include "engine/platform/IMEDispatcher.h"

#include <algorithm>

namespace kovra {

// Each delegate's destruction takes it off the list and detaches it, so the dispatcher drops the
// pointer before the object's memory goes.
IMEDelegate::~IMEDelegate() {
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
    // Never destroyed: delegates may leave it while statics are being destroyed at exit.
    static IMEDispatcher* dispatcher = new IMEDispatcher();
    return dispatcher;
}

// Null and already listed delegates are ignored, which keeps each delegate listed once in order of
// first registration.
void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (delegate != nullptr &&
        std::find(_delegates.begin(), _delegates.end(), delegate) == _delegates.end()) {
        _delegates.push_back(delegate);
    }
}

// Detaching first keeps _attached from pointing at a delegate that is no longer listed.
void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    detachDelegateWithIME(delegate);
    std::erase(_delegates, delegate);
}

// A second attach replaces the attached delegate without telling the earlier one, which stays
// listed and keeps getting keyboard notices.
void IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    addDelegate(delegate);
    _attached = delegate;
}

void IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    if (_attached == delegate) {
        _attached = nullptr;
    }
}

// Text goes only to the attached delegate; when none is attached the text is dropped.
void IMEDispatcher::dispatchInsertText(const char* text, std::size_t length) {
    if (text != nullptr && length > 0 && _attached != nullptr) {
        _attached->insertText(text, length);
    }
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_attached != nullptr) {
        _attached->deleteBackward();
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
    dispatchToAll(&IMEDelegate::keyboardWillShow, info);
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
    dispatchToAll(&IMEDelegate::keyboardDidShow, info);
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
    dispatchToAll(&IMEDelegate::keyboardWillHide, info);
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
    dispatchToAll(&IMEDelegate::keyboardDidHide, info);
}

void IMEDispatcher::dispatchToAll(void (IMEDelegate::*notice)(IMEKeyboardNotificationInfo&),
                                  IMEKeyboardNotificationInfo& info) {
    // A copy: a delegate may add or remove delegates while it is told.
    const std::vector<IMEDelegate*> delegates = _delegates;
    for (IMEDelegate* delegate : delegates) {
        // Checking the live list skips a delegate that an earlier delegate's notice removed or
        // destroyed; delegates added during the loop are not told this time.
        if (std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end()) {
            (delegate->*notice)(info);
        }
    }
}

} // namespace kovra
