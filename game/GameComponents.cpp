#include "game/GameComponents.h"

#include "framework/core/FrameworkComponents.h"
#include "game/GameplayRegistration.h"
#include "game/UiRegistration.h"

void RegisterGameComponents() {
    RegisterFrameworkCoreComponents();
    RegisterGameplayComponents();
    RegisterUiComponents();
}
