// What the front end asks of the shell's services (game service, analytics, award items), each call
// behind one function here so that a page never reaches into the shell.
#pragma once

#include <string>

namespace kovra {
class Node;
}

// The matches asked for so far; tests read it.
struct FrontEndServiceRecord {
    int matchesHosted = 0;
};

namespace FrontEndServices {

FrontEndServiceRecord& record();

// ---- Game service ----
bool isLoggedIn();
// The NOT LOGGED IN popup's message, naming the service.
std::string logInMessage();
// Signed out: the sign-in view or the service's status view.
void showDashboard();
// The leaderboards and achievements views; nothing while signed out.
void showScores();
void showAchievements();
// The matchmaker over the front end; once it is up the match scene replaces the front end.
void hostMatch();
void postAchievement(const char* identifier, double percent);

// ---- Analytics (the platform facade's) ----
void setAnalyticsScreen(const char* screen);
void sendAnalyticsEvent(const char* category, const char* action, const char* label, int value);

// ---- Award items ----
// The award item for a weapon mode and reason (2: the mode was bought), its popup on the parent.
void checkFreeItem(int weaponMode, int reason, kovra::Node* parent);

} // namespace FrontEndServices
