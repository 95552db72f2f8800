// What the front end asks of the shell's services (game service, analytics, award items), each call
// behind one function here so that the services drop in without touching a page. Analytics go to the
// platform facade; until the game service and the award items exist their functions record the call,
// log it and answer as a working service would.
#pragma once

#include <string>
#include <vector>

namespace kovra {
class Node;
}

// The calls made so far; tests read them and set the sign-in state.
struct FrontEndServiceRecord {
    struct Achievement {
        std::string identifier;
        double percent = 0.0;
    };
    struct FreeItemCheck {
        int weaponMode = 0;
        int reason = 0;
        kovra::Node* parent = nullptr; // compared only, never used
    };

    bool signedIn = false; // the game service's sign-in; the dashboard signs the player in
    int dashboardShows = 0;
    int matchesHosted = 0;
    std::vector<Achievement> achievements;
    std::vector<FreeItemCheck> freeItemChecks;
};

namespace FrontEndServices {

FrontEndServiceRecord& record();

// ---- Game service ----
bool isLoggedIn();
// Signed out, the stand-in signs the player in, as the service's sign-in view would.
void showDashboard();
// The matchmaker over the front end; the online match has not come yet, so nothing opens.
void hostMatch();
void postAchievement(const char* identifier, double percent);

// ---- Analytics (the platform facade's) ----
void setAnalyticsScreen(const char* screen);
void sendAnalyticsEvent(const char* category, const char* action, const char* label, int value);

// ---- Award items ----
// The award item for a weapon mode and reason (2: the mode was bought), its popup on the parent.
void checkFreeItem(int weaponMode, int reason, kovra::Node* parent);

} // namespace FrontEndServices
