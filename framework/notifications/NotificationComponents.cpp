/*
 * Ties each manager class to the string name it is registered under; content that refers to a
 * manager by name depends on that string staying unchanged.
 */
#include "framework/notifications/NotificationComponents.h"

#include "engine/content/Content.h"
#include "framework/notifications/NotificationManager.h"
#include "framework/notifications/RetentionManager.h"
#include "framework/notifications/SessionManager.h"

void RegisterNotificationComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<NotificationManager>("NotificationManager");
    ComponentRegistry::Register<SessionManager>("SessionManager");
    ComponentRegistry::Register<RetentionManager>("RetentionManager");
}
