#include "game/GameComponents.h"

#include "framework/core/FrameworkComponents.h"
#include "framework/cross_promotion/HelvixAdManager.h"
#include "game/GameplayRegistration.h"
#include "game/UiRegistration.h"
#include "game/models/CharacterPoses.h"
#include "game/models/GameModels.h"

void RegisterGameComponents() {
    RegisterFrameworkCoreComponents();
    RegisterGameplayComponents();
    RegisterUiComponents();
    RegisterGameModels();
    RegisterCharacterPoses();
    RegisterCrossPromotionComponents();
}
