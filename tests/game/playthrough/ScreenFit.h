// Whether a player can read the screen drawn now: every shown label, button, icon and figure lies
// inside the visible rectangle; texts keep apart from one another and inside what holds them, have
// capitals tall enough in the frame's pixels and stand out from what is drawn under them; texts read as
// one list stand at one size, and a shortened name keeps most of its letters; the words
// painted into buttons, badges and the credits picture have capitals as tall, strokes wide enough, and
// room to the ends of what they are painted on and to the screen's edges; a "new" badge stands on what
// it marks and keeps the room of a text from every other text; no text or
// picture lies over a picture that is not its own background, and no text meets a rule or line the
// scene draws through its letters. What is drawn is found by walking the running
// scene and the system views above it; what lies under the texts, by drawing the last frame again
// without them (so a frame must have been drawn, and the frame buffer it went to be bound).
#pragma once

#include <string>
#include <vector>

class GameScene;

namespace kovra::test {

// One line for each fault of the last laid-out frame; none when the screen reads.
std::vector<std::string> screenFitFaults();
// The same rules over the round's last share picture, as its pieces were drawn into it offscreen,
// within its frame and in the picture's pixels.
std::vector<std::string> sharePictureFaults(const GameScene& round);

} // namespace kovra::test
