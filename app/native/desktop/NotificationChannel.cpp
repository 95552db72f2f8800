// The file, denied and automatic notification channels.
#include "app/native/desktop/NotificationChannel.h"

#include "app/native/desktop/JsonText.h"
#include "engine/core/Log.h"
#include "engine/platform/RegularFile.h"

#include <ctime>

namespace kovra {

void FileNotificationChannel::deliver(const std::string& text) {
    log("Reminder: %s", text.c_str());
    // The stamp comes from the system clock directly, not from the notifications' injected clock;
    // each line is the stamp, a space and the text.
    const std::string line = utcTimestamp(std::time(nullptr)) + " " + text + "\n";
    // The file is created with mode 0600 when missing; a failed append is logged on every
    // reminder.
    const std::string problem = appendToRegularFile(_path, line, 0600);
    if (!problem.empty()) {
        log("Notifications: cannot write %s: %s", _path.c_str(), problem.c_str());
    }
}

bool DeniedNotificationChannel::available(std::string& reason) {
    reason = "Alerts are turned off in the game's settings (KOVRA_NOTIFY).";
    return false;
}

void AutoNotificationChannel::start() {
    _desktop->start();
    _file->start();
}

void AutoNotificationChannel::stop() {
    _desktop->stop();
    _file->stop();
}

bool AutoNotificationChannel::available(std::string& reason) {
    // The file channel is asked only when the desktop one says no, and its answer then decides,
    // while reason may keep the text the desktop call wrote.
    return _desktop->available(reason) || _file->available(reason);
}

void AutoNotificationChannel::deliver(const std::string& text) {
    // Availability is asked again at each delivery, so a notification server that appears or
    // leaves mid-game is followed reminder by reminder; the reason is discarded.
    std::string reason;
    (_desktop->available(reason) ? _desktop : _file)->deliver(text);
}

} // namespace kovra
