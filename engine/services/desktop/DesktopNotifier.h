#pragma once

#include <string>

namespace engine {

// One notification for the desktop.
struct DesktopNotification {
    std::string title, text;
    // An icon of the desktop's theme by name, or an image file by its absolute path.
    std::string icon = "dialog-information";
    // The application's desktop entry (without ".desktop"), for daemons that group by it.
    std::string desktopEntry;
    // Not empty: clicking the notification is its default action, with this label;
    // WaitForDesktopNotificationClick tells whether it happened.
    std::string openLabel;
};

// Shows a notification on the desktop through libnotify, loaded at run time: a machine
// without the library, without a session bus or without a notification daemon simply shows
// nothing. False when nothing was shown; `why` says what was missing.
bool ShowDesktopNotification(const DesktopNotification& notification, std::string& why);
// The name the notification service is told: the program's (before the first notification).
void SetDesktopNotificationApplication(std::string name);

// After ShowDesktopNotification with an open label: waits until the player clicks the
// notification (true), it is closed, or `seconds` pass (false).
bool WaitForDesktopNotificationClick(double seconds);

}  // namespace engine
