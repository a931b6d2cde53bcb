#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

// The device's local-notification service: channels, the permission to post, and notifications
// scheduled under an id (at most one per id), each pending until its fire time, then delivered.

enum class NotificationImportance { None, Low, Default, High };
enum class LockScreenVisibility { Private, Public, Secret };

struct NotificationChannel {
    std::string id, name, description;
    NotificationImportance importance = NotificationImportance::Default;
    std::string group;  // empty: none
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    std::vector<int64_t> vibrationPattern;  // empty: none
    LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
};

struct Notification {
    std::string title, text;
    std::string smallIcon, largeIcon;  // icon resource names the service knows
    DateTime fireTime;                 // the moment it fires, in UTC
};

enum class NotificationStatus { Unknown, Scheduled, Delivered };

// A request for the permission to post. The desktop answers at once; a phone keeps
// NotDetermined while its prompt is on screen.
class NotificationPermissionRequest {
public:
    enum class Status { NotDetermined, Denied, Authorized, Provisional };
    virtual ~NotificationPermissionRequest() = default;
    virtual Status GetStatus() const = 0;
};

class Notifications {
public:
    virtual ~Notifications() = default;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    virtual std::unique_ptr<NotificationPermissionRequest> CreatePermissionRequest() = 0;
    // Pending (Scheduled), already delivered, or neither (also when the service cannot tell).
    virtual NotificationStatus CheckScheduledNotificationStatus(int32_t id) = 0;
    // Removes the notification with this id, pending or delivered.
    virtual void CancelNotification(int32_t id) = 0;
    // Replaces the pending notification with this id.
    virtual void UpdateScheduledNotification(int32_t id, const Notification& n, const std::string& channelId) = 0;
    // Schedules `n` under `id`, replacing any pending one with that id.
    virtual void SendNotification(const Notification& n, const std::string& channelId, int32_t id) = 0;
    // The fire time of the notification with this id, pending or delivered; none when there is
    // none or the service cannot tell.
    virtual std::optional<DateTime> FireTimeOf(int32_t /*id*/) { return std::nullopt; }
};
