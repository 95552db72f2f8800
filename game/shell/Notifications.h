// Local notifications: the permission to show alerts, and reminders delivered at a time to come.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Reminder {
    std::int64_t secondsFromNow = 0; // at or below 0: due at once
    std::string text;                // shown as plain text, never as markup
    std::string sound;               // the effect's short name, played by the game when it runs
};

// A notification back end. Answers and deliveries reach the game on the main thread through the
// main-thread queue; nothing here blocks. Main thread only.
class Notifications {
public:
    using PermissionAnswer = std::function<void(bool alertsAllowed)>;
    using DeliveryListener = std::function<void(const Reminder&)>;

    virtual ~Notifications() = default;

    // Whether alerts may be shown, as last learnt.
    virtual bool permitted() const = 0;
    // Looks again without asking the player; the answer arrives later.
    virtual void checkPermission(PermissionAnswer answer) = 0;
    // Asks for alerts (where the system asks the player); the answer arrives later.
    virtual void requestPermission(PermissionAnswer answer) = 0;
    virtual void schedule(const std::vector<Reminder>& reminders) = 0;
    virtual bool hasPending() const = 0;
    virtual void cancelAll() = 0;
    // Why alerts are not available, for the player; empty when they are.
    virtual std::string unavailableReason() const = 0;
    // Told of each reminder as it is delivered.
    virtual void setDeliveryListener(DeliveryListener listener) = 0;
};

// A system without local notifications: alerts count as allowed (as on platforms that never ask),
// and reminders are dropped.
class NullNotifications : public Notifications {
public:
    bool permitted() const override { return true; }
    void checkPermission(PermissionAnswer answer) override { requestPermission(std::move(answer)); }
    void requestPermission(PermissionAnswer answer) override;
    void schedule(const std::vector<Reminder>&) override {}
    bool hasPending() const override { return false; }
    void cancelAll() override {}
    std::string unavailableReason() const override { return {}; }
    void setDeliveryListener(DeliveryListener) override {}
};
