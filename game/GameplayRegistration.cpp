#include "game/GameplayRegistration.h"

void RegisterGameplayComponents() {}
