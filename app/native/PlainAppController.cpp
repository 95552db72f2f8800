// The plain controller: launch and lifecycle passed straight to the application object.
#include "app/native/PlainAppController.h"

#include "engine/platform/Application.h"

namespace kovra {

bool PlainAppController::didFinishLaunching() {
    _application.run();
    return true;
}

void PlainAppController::didEnterBackground() {
    _application.applicationDidEnterBackground();
}

void PlainAppController::willEnterForeground() {
    _application.applicationWillEnterForeground();
}

} // namespace kovra
