// The art and the track of the game's first screen, loaded ahead while the host makes the GL context.
#pragma once

#include <string>
#include <vector>

// Starts decoding the first screen's images on worker threads, found where start-up will find them for
// a frame of this size in pixels; the texture cache hands each to its first user. Main thread, before
// start-up (no GL context needed).
void decodeFirstScreenArtAhead(float frameWidth, float frameHeight);

// The full path of the track the first screen plays, for loading it ahead; empty when it is missing.
// Main thread.
std::string firstScreenTrackPath(float frameWidth, float frameHeight);

// Every file the first screen reads (its art, fonts, buttons' skeletons, the sounds loaded at start-up
// and its track), by the name start-up looks up in its search paths.
std::vector<std::string> firstScreenFiles();
