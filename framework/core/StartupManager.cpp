/*
 * Boots the game in one routine: it waits for the preferences, sets frame pacing and ambient
 * light, queues the loading steps and then asks for the move to the game scene. The steps are
 * queued before the transition is requested. The resource and transition managers are used without
 * a check, so they must exist once Preferences does.
 */
#include "framework/core/StartupManager.h"

#include <malloc.h>

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/render/RenderSettings.h"
#include "engine/time/Time.h"
#include "engine/tween/TweenSetup.h"
#include "framework/core/App.h"
#include "framework/core/Preferences.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/SceneTransitionManager.h"

using engine::Routine;

void StartupManager::Read(engine::FieldReader& r) {
    r.Optional("shaderVariantCollection", shaderVariantCollection);
}

void StartupManager::OnFirstRun() {
    StartRoutine(Boot());
}

Routine StartupManager::Boot() {
    while (!Preferences::instance) co_await engine::EndOfFrame();

    // At least 60: a 120 Hz display gives 120, while 50 or an unknown rate of 0 gives 60.
    engine::Time::SetTargetFrameRate(std::max(60, engine::RenderSettings::displayRefreshRate));
    engine::Time::SetVSyncCount(1);
    engine::RenderSettings::ambientMode = engine::AmbientMode::Flat;

    ResourceManager* rm = ResourceManager::instance;
    rm->AddToLoadingQueue([] { engine::TweenSetup(400, 150); }, TWEENS_STEP);
    if (!shaderVariantCollection.empty()) {
        rm->AddToLoadingQueue(
            [name = shaderVariantCollection] {
                if (engine::RenderSettings::prepareShaderVariants)
                    engine::RenderSettings::prepareShaderVariants(name);
            },
            "Default Shader variants");
    }
    if (!App::GetAdditionalShaderVariantCollections().empty()) {
        rm->AddToLoadingQueue(
            [] {
                // A name listed twice is prepared once: A, B, A prepares A and B.
                std::vector<std::string> done;
                for (auto& name : App::GetAdditionalShaderVariantCollections()) {
                    if (std::find(done.begin(), done.end(), name) != done.end()) continue;
                    done.push_back(name);
                    if (engine::RenderSettings::prepareShaderVariants)
                        engine::RenderSettings::prepareShaderVariants(name);
                }
            },
            "Additional Shader variants");
    }
    // On glibc this hands free heap memory back to the system, so it is queued after the steps
    // above, which may leave some behind.
    rm->AddToLoadingQueue([] { malloc_trim(0); }, "Garbage collection");

    SceneTransitionManager::instance->TransitionFromStartupSceneToGameScene();
    initialized = true;
}
