/*
 * Runs the registration functions of the framework and the game in one pass, and links the
 * settings menu to the notification manager.
 */
#include "game/GameComponents.h"

#include "engine/render/FrameBuilder.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/FrameworkComponents.h"
#include "framework/cross_promotion/HelvixAdManager.h"
#include "framework/notifications/NotificationComponents.h"
#include "framework/notifications/NotificationManager.h"
#include "game/GameplayRegistration.h"
#include "game/UiRegistration.h"
#include "game/audio/GameSounds.h"
#include "game/effects/GameParticles.h"
#include "game/models/CharacterPoses.h"
#include "game/models/GameModels.h"

void RegisterGameComponents() {
    RegisterFrameworkCoreComponents();
    RegisterNotificationComponents();
    RegisterGameplayComponents();
    RegisterUiComponents();
    RegisterGameModels();
    RegisterGameSounds();
    RegisterGameParticles();
    // Lets content that names the sprite "gem" get the engine's diamond shape.
    engine::RegisterSpriteName("gem", engine::SpriteShape::Diamond);
    RegisterCharacterPoses();
    RegisterCrossPromotionComponents();
    // The settings menu's notification switch reaches the scheduler.
    MenuLinks::notificationPreferenceChanged = [] {
        // The manager is looked up when the switch is flipped, not at registration; without one,
        // the call does nothing.
        if (NotificationManager::instance) NotificationManager::instance->OnPreferenceChanged();
    };
}
