#pragma once

// Registers the notification, session and retention managers for content.
void RegisterNotificationComponents();
