#include "game/GameComponents.h"

#include "framework/core/FrameworkComponents.h"

void RegisterGameComponents() {
    RegisterFrameworkCoreComponents();
}
