// The native view's side of text input.
#include "engine/platform/TextInputClient.h"

#include "engine/platform/GLView.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kovra {
namespace {

// One frame turned by the interface orientation, within a view of width w and height h.
Rect orient(Rect frame, float w, float h, int orientation) {
    // Case 1 turns top-left into bottom-left: a frame at y 0 with height 100 in an 800-high view
    // moves to y 700. Case 2 mirrors x, and cases 3 and 4 swap the axes, with case 4 also
    // mirroring. Other values leave the frame unchanged.
    switch (orientation) {
    case 1:
        frame.origin.y = h - frame.origin.y - frame.size.height;
        break;
    case 2:
        frame.origin.x = w - (frame.origin.x + frame.size.width);
        break;
    case 3:
        std::swap(frame.size.width, frame.size.height);
        std::swap(frame.origin.x, frame.origin.y);
        break;
    case 4: {
        std::swap(frame.size.width, frame.size.height);
        const float oldX = frame.origin.x;
        frame.origin.x = frame.origin.y;
        frame.origin.y = w - oldX - frame.size.height; // w is the height once the sides are swapped
        break;
    }
    default:
        break;
    }
    return frame;
}

Rect scaled(const Rect& frame, float sx, float sy) {
    return Rect(frame.origin.x * sx, frame.origin.y * sy, frame.size.width * sx, frame.size.height * sy);
}

// Matches exact class names, so only fields of these two classes are closed by
// handleTouchesAfterKeyboardShow.
bool isEditBoxTextField(const NativeTextField* field) {
    return std::strcmp(field->getClassName(), "KVCustomUITextField") == 0 ||
           std::strcmp(field->getClassName(), "UICustomUITextField") == 0;
}

} // namespace

// Runs orient, then doubling when the content scale is exactly 2, then the viewport shift, then
// division by the GL scales. The order matters because each step expects the units the previous
// step produced.
void convertKeyboardFrames(Rect& begin, Rect& end, const KeyboardFrameSpace& space) {
    const float w = space.viewSize.width;
    const float h = space.viewSize.height;
    begin = orient(begin, w, h, space.orientation);
    end = orient(end, w, h, space.orientation);
    if (space.contentScale == 2.0f) {
        begin = scaled(begin, 2.0f, 2.0f);
        end = scaled(end, 2.0f, 2.0f);
    }
    // A negative viewport y moves begin's origin by that amount and grows both heights by its
    // size; end's origin is left unchanged.
    if (space.viewportOriginY < 0.0f) {
        begin.origin.y += space.viewportOriginY;
        begin.size.height -= space.viewportOriginY;
        end.size.height -= space.viewportOriginY;
    }
    // Pixels become design units: with scaleY 2, a 100-pixel-high frame becomes 50 units high.
    begin = scaled(begin, 1.0f / space.scaleX, 1.0f / space.scaleY);
    end = scaled(end, 1.0f / space.scaleX, 1.0f / space.scaleY);
}

TextInputClient::TextInputClient(GLView& view, TextInputSwitch textInputSwitch)
    : _view(view), _textInputSwitch(std::move(textInputSwitch)) {
    // Recorded at construction so that _originalRect and _viewFrame start as the full view.
    recordOriginalFrame();
}

void TextInputClient::recordOriginalFrame() {
    const KeyboardFrameSpace space = getFrameSpace();
    _originalRect = Rect(0, 0, space.viewSize.width, space.viewSize.height);
    _viewFrame = _originalRect;
}

KeyboardFrameSpace TextInputClient::getFrameSpace() const {
    KeyboardFrameSpace space;
    // A content scale that is not positive is treated as 1, so the division never flips sign or
    // divides by zero. A 1600 x 1200 frame at scale 2 is 800 x 600 points.
    const float contentScale = _view.getContentScaleFactor() > 0.0f ? _view.getContentScaleFactor() : 1.0f;
    space.viewSize =
        Size(_view.getFrameSize().width / contentScale, _view.getFrameSize().height / contentScale);
    space.contentScale = contentScale;
    // orientation is never set here and keeps its default of 1.
    space.viewportOriginY = _view.getViewPortRect().origin.y;
    space.scaleX = _view.getScaleX();
    space.scaleY = _view.getScaleY();
    return space;
}

// ---- the view as first responder ----

bool TextInputClient::canBecomeFirstResponder() {
    // Any pending composition is discarded whenever the view is asked, not inserted.
    _markedText.reset();
    // The flag starts true, is set by resignFirstResponder and is cleared by becomeFirstResponder.
    // The view therefore refuses until becomeFirstResponder runs directly.
    return !_isUseUITextField;
}

void TextInputClient::becomeFirstResponder() {
    _isUseUITextField = false;
    takeKeyboard(Holder::View, nullptr);
}

void TextInputClient::resignFirstResponder() {
    _isUseUITextField = true;
    // When a text field has taken the keyboard, the view resigning leaves the field's keyboard up.
    if (_holder == Holder::View) {
        releaseKeyboard();
    }
}

// ---- text ----

void TextInputClient::insertText(std::string_view text) {
    if (NativeTextField* field = textFieldHoldingKeyboard()) {
        field->insertText(text);
        return;
    }
    _markedText.reset();
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

void TextInputClient::deleteBackward() {
    if (NativeTextField* field = textFieldHoldingKeyboard()) {
        field->deleteBackward();
        return;
    }
    _markedText.reset();
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void TextInputClient::setMarkedText(std::string_view text) {
    // Setting the same text again changes nothing.
    if (_markedText && *_markedText == text) {
        return;
    }
    _markedText = std::string(text);
}

void TextInputClient::unmarkText() {
    if (!_markedText) {
        return;
    }
    // The text is moved out and the optional emptied before sending, so it is sent once and no
    // marked text exists during the send.
    const std::string marked = std::move(*_markedText);
    _markedText.reset();
    if (NativeTextField* field = textFieldHoldingKeyboard()) {
        field->insertText(marked);
    } else {
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(marked.data(), marked.size());
    }
}

// ---- text fields ----

void TextInputClient::addTextField(NativeTextField* field) {
    // A field is registered only once.
    if (std::find(_textFields.begin(), _textFields.end(), field) == _textFields.end()) {
        _textFields.push_back(field);
    }
}

void TextInputClient::removeTextField(NativeTextField* field) {
    // std::erase removes every copy, and the keyboard goes down when the removed field held it.
    std::erase(_textFields, field);
    if (_holdingField == field) {
        releaseKeyboard();
    }
}

void TextInputClient::textFieldDidBecomeFirstResponder(NativeTextField* field) {
    takeKeyboard(Holder::TextField, field);
}

void TextInputClient::textFieldDidResignFirstResponder(NativeTextField* field) {
    if (_holdingField == field) {
        releaseKeyboard();
    }
}

NativeTextField* TextInputClient::textFieldHoldingKeyboard() const {
    return _holder == Holder::TextField ? _holdingField : nullptr;
}

void TextInputClient::takeKeyboard(Holder holder, NativeTextField* field) {
    // When the keyboard is already up, switching holders, for example from the view to a field,
    // only moves ownership. Text input is not restarted and no notices are posted.
    const bool wasUp = _holder != Holder::None;
    _holder = holder;
    _holdingField = field;
    if (wasUp) {
        return;
    }
    if (_textInputSwitch) {
        _textInputSwitch(true);
    }
    postKeyboardNotices(KeyboardNotice::WillShow, KeyboardNotice::DidShow);
}

void TextInputClient::releaseKeyboard() {
    // Releasing twice does nothing the second time.
    if (_holder == Holder::None) {
        return;
    }
    _holder = Holder::None;
    _holdingField = nullptr;
    // A composition does not survive the keyboard going down.
    _markedText.reset();
    if (_textInputSwitch) {
        _textInputSwitch(false);
    }
    postKeyboardNotices(KeyboardNotice::WillHide, KeyboardNotice::DidHide);
}

// A desktop keyboard takes no room: its frame is the view's bottom edge, before and after.
void TextInputClient::postKeyboardNotices(KeyboardNotice will, KeyboardNotice did) {
    const Size size = getFrameSpace().viewSize;
    // A zero-height rectangle whose origin y is the view's height, in points with the origin at
    // the top left.
    const Rect edge(0, size.height, size.width, 0);
    onKeyboardNotification(will, edge, edge, 0.0f);
    onKeyboardNotification(did, edge, edge, 0.0f);
}

// ---- keyboard handling ----

void TextInputClient::onKeyboardNotification(KeyboardNotice notice, Rect begin, Rect end, float duration) {
    // The raw frames are stored so that a replay is converted again with the frame space current
    // at that time.
    const StoredNotice raw{begin, end, duration};
    const KeyboardFrameSpace space = getFrameSpace();
    convertKeyboardFrames(begin, end, space);
    IMEKeyboardNotificationInfo info{begin, end, duration};
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    switch (notice) {
    case KeyboardNotice::WillShow:
        _keyboardShowNotification = raw;
        dispatcher->dispatchKeyboardWillShow(info);
        return;
    case KeyboardNotice::DidShow:
        dispatcher->dispatchKeyboardDidShow(info);
        // Uses the converted end frame. For example, end y 0 and height 0 in a 600-point view give
        // a caret y of 600 - 12 = 588.
        _caretRect = Rect(end.origin.x,
                          space.viewSize.height - (end.origin.y + end.size.height + kSmallSystemFontSize),
                          end.size.width, 0);
        _keyboardShown = true;
        return;
    case KeyboardNotice::WillHide:
        dispatcher->dispatchKeyboardWillHide(info);
        return;
    case KeyboardNotice::DidHide:
        _caretRect = Rect::ZERO;
        dispatcher->dispatchKeyboardDidHide(info);
        _keyboardShown = false;
        return;
    }
}

void TextInputClient::handleTouchesAfterKeyboardShow(const std::vector<Vec2>& viewPoints) {
    for (NativeTextField* field : _textFields) {
        // Only the first registered field of the two edit-box classes that is first responder is
        // handled; the loop then returns.
        if (isEditBoxTextField(field) && field->isFirstResponder()) {
            const Rect& frame = field->getFrame();
            const bool onField =
                std::all_of(viewPoints.begin(), viewPoints.end(),
                            [&frame](const Vec2& point) { return frame.containsPoint(point); });
            // std::all_of is true for an empty list, so no touches at all are checked separately
            // and also resign.
            if (viewPoints.empty() || !onField) {
                field->resignFirstResponder();
            }
            return;
        }
    }
}

void TextInputClient::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    const KeyboardFrameSpace space = getFrameSpace();
    // Negative distances count as 0. Design units are multiplied by scaleY and halved at content
    // scale 2: a distance of 100 with scaleY 1.5 at scale 2 moves 75.
    float pixels = std::max(distance, 0.0f) * space.scaleY;
    if (space.contentScale == 2.0f) {
        pixels /= 2.0f;
    }
    Rect frame = _originalRect;
    // getFrameSpace leaves orientation at 1, so the frame moves up by subtracting from y. Unknown
    // values return without recording a frame.
    switch (space.orientation) {
    case 1:
        frame.origin.y -= pixels;
        break;
    case 2:
        frame.origin.y += pixels;
        break;
    case 3:
        frame.origin.x += pixels;
        break;
    case 4:
        frame.origin.x -= pixels;
        break;
    default:
        return;
    }
    _viewFrame = frame;
}

void TextInputClient::doAnimationWhenAnotherEditBeClicked() {
    // Replays the stored raw frames, which go through conversion again.
    if (_keyboardShowNotification) {
        const StoredNotice stored = *_keyboardShowNotification;
        onKeyboardNotification(KeyboardNotice::WillShow, stored.begin, stored.end, stored.duration);
    }
}

} // namespace kovra
