// Watching the host's notices frame by frame: those shown are always the first of the line, in the
// order they came, and each shows once, for its full seconds, and goes.
#pragma once

#include "app/native/overlay/SystemOverlayHost.h"
#include "tests/support/GameHarness.h"
#include "tests/support/PixelProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kovra::test {

// The plates of the notices shown now, in world points.
inline std::vector<Rect> shownNoticePlates() {
    std::vector<Rect> plates;
    for (const Node* toast : SystemOverlayHost::shared()->getToasts()) {
        if (toast->isVisible()) {
            plates.push_back(worldBox(toast));
        }
    }
    return plates;
}

class NoticeLineWatch {
public:
    // Looks at the line after a frame of the seconds given; whether a notice showed that did not show
    // before it.
    bool observe(float frameSeconds) {
        const SystemOverlayHost* host = SystemOverlayHost::shared();
        const std::vector<std::string> line = host->getToastTexts();
        const std::vector<std::string> shown = host->getShownToastTexts();
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), line.begin()))
            << "shown out of turn: " << testing::PrintToString(shown) << " of "
            << testing::PrintToString(line);
        bool another = false;
        for (const std::string& text : shown) {
            Showing& showing = _showings[text];
            if (!showing.now) {
                ++showing.times;
                another = true;
            }
            showing.seconds += frameSeconds;
        }
        for (auto& [text, showing] : _showings) {
            showing.now = std::find(shown.begin(), shown.end(), text) != shown.end();
        }
        _mostAtOnce = std::max(_mostAtOnce, shown.size());
        return another;
    }

    // Steps frames until the line is empty, at most the seconds given, observing each and running the
    // check after it with whether another notice showed; whether the line emptied.
    bool watchOut(GameHarness& game, float limitSeconds, const std::function<void(bool another)>& check) {
        for (float waited = 0.0f; waited < limitSeconds; waited += kFrameStep) {
            game.step();
            check(observe(kFrameStep));
            if (SystemOverlayHost::shared()->getToastTexts().empty()) {
                return true;
            }
        }
        return false;
    }

    // Each of the texts showed once, for its full seconds.
    void expectEachShownOnce(const std::vector<std::string>& texts) const {
        for (const std::string& text : texts) {
            const auto found = _showings.find(text);
            ASSERT_NE(found, _showings.end()) << "never shown: " << text;
            EXPECT_EQ(found->second.times, 1) << text;
            EXPECT_GE(found->second.seconds, SystemOverlayHost::kToastSeconds - 2 * kFrameStep) << text;
        }
    }

    std::size_t mostShownAtOnce() const { return _mostAtOnce; }

private:
    struct Showing {
        int times = 0;
        float seconds = 0.0f; // shown, in all
        bool now = false;     // at the last frame looked at
    };
    std::map<std::string, Showing> _showings;
    std::size_t _mostAtOnce = 0;
};

} // namespace kovra::test
