// Text input dispatch: typed text, deletions and keyboard notices handed from the native view to the
// engine-side receivers of text.
#pragma once

#include "engine/math/Rect.h"

#include <cstddef>
#include <vector>

namespace kovra {

// The keyboard's frame before and after a change, in design units with the origin at the bottom
// left, and how long its animation takes.
struct IMEKeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

// A receiver of text. It leaves the dispatcher when it is destroyed.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // UTF-8 text and its length in bytes; the text need not end in a NUL.
    virtual void insertText(const char* text, std::size_t length) {}
    virtual void deleteBackward() {}
    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info) {}
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info) {}
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info) {}
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info) {}
};

// Keyboard notices go to every delegate in order of registration; text and deletions only to the one
// attached to the keyboard. Main thread only.
class IMEDispatcher {
public:
    static IMEDispatcher* sharedDispatcher();

    // A delegate is listed once; removing one also detaches it.
    void addDelegate(IMEDelegate* delegate);
    void removeDelegate(IMEDelegate* delegate);
    // Attaching lists the delegate when it is not yet; at most one is attached.
    void attachDelegateWithIME(IMEDelegate* delegate);
    void detachDelegateWithIME(IMEDelegate* delegate);
    IMEDelegate* getAttachedDelegate() const { return _attached; }
    const std::vector<IMEDelegate*>& getDelegates() const { return _delegates; }

    // Nothing for a null text, a zero length or no attached delegate.
    void dispatchInsertText(const char* text, std::size_t length);
    void dispatchDeleteBackward();
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

private:
    IMEDispatcher() = default;

    // Calls the operation on every delegate, surviving delegates that remove themselves meanwhile.
    void dispatchToAll(void (IMEDelegate::*notice)(IMEKeyboardNotificationInfo&),
                       IMEKeyboardNotificationInfo& info);

    std::vector<IMEDelegate*> _delegates;
    IMEDelegate* _attached = nullptr;
};

} // namespace kovra
