// What the host tells the program of its life: the stand-in for the platform's application delegate.
#pragma once

namespace kovra {

// The host calls these in the platform's order: the surface to come, launch, then active; background;
// foreground, then active again; termination before the engine ends. Main thread.
class ApplicationController {
public:
    virtual ~ApplicationController() = default;

    // Before the host makes its surface, of this size in pixels: work that needs no GL context may
    // start here, to run while the context is made. Nothing by default.
    virtual void willCreateSurface(int width, int height) {}
    // The GL view is the director's: runs the application object. False ends the program.
    virtual bool didFinishLaunching() = 0;
    // Right after launch, and after each return from the background.
    virtual void didBecomeActive() = 0;
    // The window was minimised or hidden.
    virtual void didEnterBackground() = 0;
    // The window came back; didBecomeActive follows.
    virtual void willEnterForeground() = 0;
    // The program is about to end; the host writes the key-value store out afterwards.
    virtual void willTerminate() = 0;
};

} // namespace kovra
