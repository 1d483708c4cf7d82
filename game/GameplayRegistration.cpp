/*
 * Ties the names that content uses for components to the C++ classes behind them, so that a
 * template's component entry of type "Level", for instance, leads to the Level class. The
 * framework's ad and progression components come in through their own two functions, and the
 * game's classes follow one by one. The strings are part of the content's format: renaming a class
 * is harmless, but changing its string breaks the templates that still carry the old one.
 */
#include "game/GameplayRegistration.h"

#include "engine/content/Content.h"
#include "framework/ads/AdComponents.h"
#include "framework/progression/ProgressionComponents.h"
#include "game/AdConfig.h"
#include "game/AdManagerExtensions.h"
#include "game/AdProviderInterface.h"
#include "game/AimCone.h"
#include "game/AnalyticsExtensions.h"
#include "game/CameraController.h"
#include "game/CameraSight.h"
#include "game/CarDoor.h"
#include "game/ChallengeDescriptions.h"
#include "game/GameManager.h"
#include "game/GemController.h"
#include "game/Gun.h"
#include "game/HostageController.h"
#include "game/KeyController.h"
#include "game/Level.h"
#include "game/LevelGenerator.h"
#include "game/LevelPool.h"
#include "game/PoliceController.h"
#include "game/RangeRings.h"
#include "game/VillainController.h"

// A new component class needs its own line here before content can name it; including its header
// is not enough.
void RegisterGameplayComponents() {
    using engine::ComponentRegistry;
    RegisterAdComponents();
    RegisterProgressionComponents();
    ComponentRegistry::Register<AdConfig>("AdConfig");
    ComponentRegistry::Register<AdManagerExtensions>("AdManagerExtensions");
    ComponentRegistry::Register<AdProviderInterface>("AdProviderInterface");
    // Makes the ad provider key "game" stand for a component name, so the second string must match
    // the one registered just above.
    AdConfigBase::RegisterProvider("game", "AdProviderInterface");
    ComponentRegistry::Register<AimCone>("AimCone");
    ComponentRegistry::Register<AnalyticsExtensions>("AnalyticsExtensions");
    ComponentRegistry::Register<ChallengeDescriptions>("ChallengeDescriptions");
    ComponentRegistry::Register<GameManager>("GameManager");
    ComponentRegistry::Register<LevelGenerator>("LevelGenerator");
    ComponentRegistry::Register<Level>("Level");
    ComponentRegistry::Register<LevelPool>("LevelPool");
    ComponentRegistry::Register<VillainController>("VillainController");
    ComponentRegistry::Register<PoliceController>("PoliceController");
    ComponentRegistry::Register<RangeRings>("RangeRings");
    ComponentRegistry::Register<HostageController>("HostageController");
    ComponentRegistry::Register<CarDoor>("CarDoor");
    ComponentRegistry::Register<Gun>("Gun");
    ComponentRegistry::Register<GemController>("GemController");
    ComponentRegistry::Register<KeyController>("KeyController");
    ComponentRegistry::Register<CameraController>("CameraController");
    ComponentRegistry::Register<CameraSight>("CameraSight");
}
