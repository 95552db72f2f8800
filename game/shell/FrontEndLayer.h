// What the shell and the host ask of the running front end: the page it shows (an award popup takes
// its colour from it) and the settings page's alerts switch. The menu layer implements it; the shell
// finds it under the front-end tag (AppDelegate::findFrontEndLayer) and keeps no pointer to it.
#pragma once

class FrontEndLayer {
public:
    virtual ~FrontEndLayer() = default;

    // The settings page, when it is the page shown, sets its alerts switch from the permission read
    // again; any other page stays as it is.
    virtual void checkAlertsSettings() = 0;

    int currentState = 0; // the FrontEndStates value of the page shown; 0 before the first page
};
