// The game-controller remnant.
#include "engine/platform/GameController.h"

namespace kovra {
namespace {

// The one handler, made on the first getInstance and freed by destroyInstance; it is null between
// those two calls.
GCControllerConnectionEventHandler* s_handler = nullptr;

} // namespace

std::vector<Controller*> Controller::s_allController;
const std::string EventListenerController::LISTENER_ID = "__kv_controller";

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance() {
    if (s_handler == nullptr) {
        s_handler = new GCControllerConnectionEventHandler();
    }
    return s_handler;
}

// Deleting null does nothing, so a second call is harmless, and a later getInstance makes a fresh
// handler with no functions stored.
void GCControllerConnectionEventHandler::destroyInstance() {
    delete s_handler;
    s_handler = nullptr;
}

// Replaces both stored functions; passing an empty one turns that notice off.
void GCControllerConnectionEventHandler::observerConnection(ControllerCallback connection,
                                                            ControllerCallback disconnection) {
    _connectionBlock = std::move(connection);
    _disconnectionBlock = std::move(disconnection);
}

// With no connection function stored, the notice is dropped.
void GCControllerConnectionEventHandler::onControllerConnected(Controller* controller) const {
    if (_connectionBlock) {
        _connectionBlock(controller);
    }
}

void GCControllerConnectionEventHandler::onControllerDisconnected(Controller* controller) const {
    if (_disconnectionBlock) {
        _disconnectionBlock(controller);
    }
}

} // namespace kovra
