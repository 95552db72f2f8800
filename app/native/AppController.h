// The game's native application controller: its launch sequence and lifecycle messages.
#pragma once

#include "app/native/ApplicationController.h"

class AppDelegate;

// Sets the audio mode and runs the game's application object at launch, and carries the lifecycle
// messages to it in the game's order. The platform services (advertising, analytics, the rating
// prompt, reminders and the bonus check) join these steps as they arrive.
class AppController : public kovra::ApplicationController {
public:
    explicit AppController(AppDelegate& app) : _app(app) {}

    // Audio mode 2 (music only while no other program plays; on Linux it always may), then the
    // application object's start-up.
    bool didFinishLaunching() override;
    void didBecomeActive() override;
    // The application object pauses a round, stops the frame loop and writes the save out.
    void didEnterBackground() override;
    void willEnterForeground() override;
    void willTerminate() override;

private:
    AppDelegate& _app;
};
