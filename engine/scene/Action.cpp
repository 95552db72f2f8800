// The base action: its start and its description.
#include "engine/scene/Action.h"

#include "engine/core/StringUtils.h"

namespace kovra {

std::string Action::description() const {
    return StringUtils::format("<Action | Tag = %d>", _tag);
}

void Action::startWithTarget(Node* target) {
    _startTarget = target;
    _target = target;
}

} // namespace kovra
