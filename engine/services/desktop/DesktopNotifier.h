#pragma once

#include <string>

namespace engine {

// Shows a notification on the desktop through libnotify, loaded at run time: a machine
// without the library, without a session bus or without a notification daemon simply shows
// nothing. False when nothing was shown; `why` says what was missing.
bool ShowDesktopNotification(const std::string& title, const std::string& text, std::string& why);
// The name the notification service is told: the program's (before the first notification).
void SetDesktopNotificationApplication(std::string name);

}  // namespace engine
