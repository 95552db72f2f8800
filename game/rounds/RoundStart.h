// Where a single-player round is made: the front end starts every round through here.
#pragma once

class GameScene;

// A new play layer for a single-player round, set up from the application object's outfit and flags
// (autoreleased); null when it cannot be built.
GameScene* createSinglePlayerRound();
