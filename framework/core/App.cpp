/*
 * Loads the build's configuration into the current World and keeps the game's clocks. The
 * configuration is read as App is created, and the static getters depend on it from then on. Each
 * frame adds a capped delta to the running clocks, while frame equivalence, the number of
 * target-rate frames the current one stands for, is worked out on demand at the first request in a
 * frame.
 */
#include "framework/core/App.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "engine/time/Time.h"

void AppConfig::Read(engine::FieldReader& r) {
    r.OptionalEnum("targetStore", targetStore,
                   {{"UNDEFINED", StoreKind::UNDEFINED},
                    {"APP_STORE", StoreKind::APP_STORE},
                    {"GOOGLE_PLAY", StoreKind::GOOGLE_PLAY},
                    {"CAFE_BAZAAR", StoreKind::CAFE_BAZAAR},
                    {"MYKET", StoreKind::MYKET}});
    r.Optional("applicationId", applicationId);
    r.Optional("title", title);
    r.Optional("dataFolder", dataFolder);
    // The name must stay a single folder, so separators and the two relative names are rejected.
    // An empty name passes.
    if (dataFolder.find('/') != std::string::npos || dataFolder == "." || dataFolder == "..")
        r.Fail("dataFolder", "a folder name, not a path: \"" + dataFolder + "\"");
    r.Optional("iOSAppId", iOSAppId);
    r.Optional("ads", ads);
    r.Optional("bannerAds", bannerAds);
    r.Optional("crossPromotion", crossPromotion);
    r.Optional("transitionColor", transitionColor);
    r.Optional("signatureColor", signatureColor);
    if (r.Has("elasticEase")) elasticEase = r.Raw("elasticEase");
    r.Optional("additionalShaderVariantCollections", additionalShaderVariantCollections);
}

AppConfig AppConfig::LoadAsset(const std::string& name) {
    return engine::Assets::LoadAs<AppConfig>(name);
}

void App::Read(engine::FieldReader& r) {
    r.Optional("config", config);
}

void App::OnCreated() {
    try {
        currentConfig = AppConfig::LoadAsset(config);
    } catch (const engine::ContentError& e) {
        engine::ReportFatalContentError(e.Line());
    }
}

float GameTime::DeltaTime() {
    // A long stall counts as at most about 0.067 s: after a 0.5 s hitch the game moves on by one
    // fifteenth of a second rather than jumping.
    return std::min(engine::Time::DeltaTime(), MAX_DELTA_TIME);
}

float GameTime::UnscaledDeltaTime() {
    return std::min(engine::Time::UnscaledDeltaTime(), MAX_DELTA_TIME);
}

void GameTime::OnFrame() {
    Advance(DeltaTime(), UnscaledDeltaTime());
}

void GameTime::Advance(float dt, float unscaledDt) {
    // Fed with the capped unscaled delta, so this clock falls behind the wall clock whenever a
    // frame exceeds the cap.
    S().realTime += unscaledDt;
    S().time += dt;
    S().unscaledTime += unscaledDt;
}

void GameTime::EvaluateFrameEquivalence(int64_t frameNumber, float dt, float unscaledDt,
                                        int targetFrameRate) {
    // The timers may be advanced once per frame. Both getters call this, and without the check a
    // second call would add the same delta again.
    if (frameNumber == S().lastFrameEquivalenceUpdateFrameNumber) return;
    S().lastFrameEquivalenceUpdateFrameNumber = static_cast<int32_t>(frameNumber);
    // Length of one target frame; a target of zero or less, meaning no fixed rate, is taken as 60.
    float t = 1.0f / static_cast<float>(targetFrameRate > 0 ? targetFrameRate : 60);
    auto step = [t](float& timer, int32_t& equivalence, float delta) {
        timer += delta;
        // Whole target frames go out and the remainder stays for later. At 60 per second with
        // frames of 0.04 s, the timer gives 2 (2.4), then 2 (2.8), then 3 (3.2). The result is at
        // least 1, so a short frame can push the timer below zero, and it is then reset to 0.
        equivalence = std::max(1, static_cast<int32_t>(timer / t));
        timer -= t * static_cast<float>(equivalence);
        if (timer < 0) timer = 0;
    };
    step(S().equivalenceTimer, S().frameEquivalence, dt);
    step(S().unscaledEquivalenceTimer, S().unscaledFrameEquivalence, unscaledDt);
}

int32_t GameTime::FrameEquivalence() {
    EvaluateFrameEquivalence(engine::Time::FrameCount(), DeltaTime(), UnscaledDeltaTime(),
                             engine::Time::TargetFrameRate());
    return S().frameEquivalence;
}

int32_t GameTime::UnscaledFrameEquivalence() {
    EvaluateFrameEquivalence(engine::Time::FrameCount(), DeltaTime(), UnscaledDeltaTime(),
                             engine::Time::TargetFrameRate());
    return S().unscaledFrameEquivalence;
}

void DoNotDestroyOnLoad::OnFirstRun() {
    Obj()->KeepAcrossLoads();
}
