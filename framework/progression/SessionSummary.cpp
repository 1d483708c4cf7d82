#include "framework/progression/SessionSummary.h"

#include <cstdio>

#include "engine/app/AppHooks.h"
#include "engine/time/Time.h"
#include "framework/core/EventManager.h"
#include "framework/progression/GemManager.h"

using namespace Events::Progression;

SessionSummary::~SessionSummary() {
    engine::World::Get().RemoveSystem(this);
    if (bus_ && EventManager::instance == bus_)
        bus_->RemoveListeners(ListenerOwner::Plain(this, "session summary"));
}

void SessionSummary::Listen(EventManager& bus) {
    bus_ = &bus;
    auto owner = ListenerOwner::Plain(this, "session summary");
    bus.AddListener<Start>(owner, [this] { ++played_; });
    bus.AddListener<Win>(owner, [this] { ++won_; });
    bus.AddListener<Fail>(owner, [this] { ++failed_; });
    bus.AddListener<Revive>(owner, [this] { ++revived_; });
}

void SessionSummary::RunPhase(Phase) {
    // The bus and the gem count come with the startup scene, and again after a reset.
    if (EventManager::instance && EventManager::instance != bus_) Listen(*EventManager::instance);
    // From the count the save held at start to the one it holds now: neither the gems the
    // player had before nor those of a level left unfinished (never saved) are this run's.
    if (auto* gems = GemManager::instance; gems && gems->IsLoaded()) {
        lastGems_ = gems->GetSavedGemCount();
        if (!sawGems_) firstGems_ = lastGems_;
        sawGems_ = true;
    }
}

std::string SessionSummary::Line() const {
    char line[160];
    std::snprintf(line, sizeof line,
                  "summary: levels played %d, won %d, lost %d, gems %+d, time %.1f s", played_,
                  won_, failed_ - revived_, lastGems_ - firstGems_,
                  engine::Time::RealTimeSinceStartup());
    return line;
}

void InstallSessionSummary() {
    // Lives as long as the process: it prints after the last frame, before the exit.
    static SessionSummary* summary = nullptr;
    if (summary) return;
    summary = new SessionSummary();
    engine::World::Get().AddSystem(engine::FrameSystem::Phase::EndOfFrame, summary);
    engine::AppHooks::beforeExit.push_back([] { std::printf("%s\n", summary->Line().c_str()); });
}
