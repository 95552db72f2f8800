// The game's screens that the shell opens without naming them, handed to it before launch.
#pragma once

class AppDelegate;

// The front end as the start scene and the online match's scene. Before launching.
void installGameScenes(AppDelegate& app);
