// Layout parameters and their copies.
#include "engine/widgets/LayoutParameter.h"

#include <new>

namespace kovra::ui {
namespace {

// Autoreleases only a successful nothrow allocation; a failed one passes null back to the caller.
template <class T> T* autoreleasedParameter(T* parameter) {
    if (parameter != nullptr) {
        parameter->autorelease();
    }
    return parameter;
}

} // namespace

LayoutParameter* LayoutParameter::clone() {
    // The virtual hook builds an autoreleased instance of the subclass, and the virtual copy fills
    // in the margin and that subclass's fields. The result is null when allocation fails.
    LayoutParameter* copy = createCloneInstance();
    if (copy != nullptr) {
        copy->copyProperties(this);
    }
    return copy;
}

void LayoutParameter::copyProperties(LayoutParameter* model) {
    _margin = model->_margin;
}

LinearLayoutParameter* LinearLayoutParameter::create() {
    return autoreleasedParameter(new (std::nothrow) LinearLayoutParameter());
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() {
    return create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // The base copies the margin first. Gravity is copied only from a linear model, so any other
    // model leaves the default gravity.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) {
        _gravity = linear->_gravity;
    }
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    return autoreleasedParameter(new (std::nothrow) RelativeLayoutParameter());
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() {
    return create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // The align and both names are copied but the placed flag is not, so a clone starts unplaced.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _align = relative->_align;
        _relativeName = relative->_relativeName;
        _relativeToWidgetName = relative->_relativeToWidgetName;
    }
}

} // namespace kovra::ui
