// The player figure's rules as data: its size and place, the after-image's timing, the beams, and the
// death and shame gestures.
#pragma once

// The figure is this share of the screen height tall, and stands lower than the middle by this share
// of its own height.
inline constexpr double kFigureHeightShare = 0.35;
inline constexpr float kFigureDropShare = 0.05f;
// The set-up step the figure is posed with before it is measured.
inline constexpr float kFigureSetupStep = 1.0f;

// Three copies replay the pose just left, 25 times as fast: after 0.01 s they reach it, show at
// opacity 90 and fade out over 0.3 s.
inline constexpr int kAfterImageCount = 3;
inline constexpr float kAfterImageTimeScale = 25.0f;
inline constexpr float kAfterImageDelay = 0.01f;
inline constexpr unsigned char kAfterImageOpacity = 90;
inline constexpr float kAfterImageFadeSeconds = 0.3f;

// The figure's Lazorz beam flies from the gun to its target in this time; the bursts where beams
// strike stand above the play field.
inline constexpr float kFigureBeamSeconds = 0.05f;
inline constexpr int kFigureBeamZ = -1;
inline constexpr int kBurstZ = 10;
inline constexpr int kFigureUziParticleZ = -10;

// "dishonor1" to "dishonor3".
inline constexpr int kDishonourGestures = 3;
