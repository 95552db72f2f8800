// KAAudioInterruptTargetGroup: one mute and one enable switch passed on to any number of audio objects.
#pragma once

#include "engine/audio/linux/KAAudioProtocols.h"

#include <vector>

namespace kovra {

// Members are not owned: a member must be removed before it is destroyed. A new member takes the
// group's current switches; a change of a switch reaches every member in the order they were added.
class KAAudioInterruptTargetGroup : public KAAudioInterruptProtocol {
public:
    KAAudioInterruptTargetGroup();

    void addAudioInterruptTarget(KAAudioInterruptProtocol* target);
    // Removes every entry of the object.
    void removeAudioInterruptTarget(KAAudioInterruptProtocol* target);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool _mute = false;
    bool _enabled = true;
    std::vector<KAAudioInterruptProtocol*> _children;
};

} // namespace kovra
