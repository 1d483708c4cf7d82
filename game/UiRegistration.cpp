#include "game/UiRegistration.h"

void RegisterUiComponents() {}
