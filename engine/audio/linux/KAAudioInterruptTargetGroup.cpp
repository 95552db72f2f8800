// The interrupt group: mute and enable passed on to its members.
#include "engine/audio/linux/KAAudioInterruptTargetGroup.h"

#include <algorithm>

namespace kovra {
namespace {

// Room for this many members is reserved up front; the group still grows past it.
constexpr std::size_t kInitialCapacity = 32;

} // namespace

KAAudioInterruptTargetGroup::KAAudioInterruptTargetGroup() {
    _children.reserve(kInitialCapacity);
}

// The new member takes the group's current switches before it joins. Adding the same pointer twice
// keeps two entries, so each later change reaches that member twice.
void KAAudioInterruptTargetGroup::addAudioInterruptTarget(KAAudioInterruptProtocol* target) {
    target->setMute(_mute);
    target->setEnabled(_enabled);
    _children.push_back(target);
}

void KAAudioInterruptTargetGroup::removeAudioInterruptTarget(KAAudioInterruptProtocol* target) {
    std::erase(_children, target);
}

void KAAudioInterruptTargetGroup::setMute(bool mute) {
    // An unchanged switch returns before touching any member, so a member set directly to another
    // value keeps it until the group's switch really flips.
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    for (KAAudioInterruptProtocol* child : _children) {
        child->setMute(mute);
    }
}

void KAAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    for (KAAudioInterruptProtocol* child : _children) {
        child->setEnabled(enabled);
    }
}

} // namespace kovra
