#include "framework/ads/AdComponents.h"

#include "engine/content/Content.h"
#include "framework/ads/AdManager.h"

void RegisterAdComponents() {
    engine::ComponentRegistry::Register<AdManager>("AdManager");
}
