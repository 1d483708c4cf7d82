#pragma once

#include <cstdint>
#include <string>

#include "engine/core/World.h"

class EventManager;

// --summary: counts what a session played and prints one line when it ends, e.g.
//   "summary: levels played 3, won 2, lost 1, gems +45, time 60.0 s"
// A level counts as played when it starts, won when won, and lost when it fails and is not
// revived; gems are the change of the saved gem count over the session (gems picked up in a
// level left unfinished are not kept, so they do not count).
class SessionSummary : public engine::FrameSystem {
public:
    // Leaves the frame loop and the event bus.
    ~SessionSummary() override;
    void RunPhase(Phase phase) override;
    std::string Line() const;

private:
    void Listen(EventManager& bus);

    EventManager* bus_ = nullptr;
    int played_ = 0, won_ = 0, failed_ = 0, revived_ = 0;
    bool sawGems_ = false;
    int32_t firstGems_ = 0, lastGems_ = 0;
};

// Adds the summary to the frame loop; it prints its line before the process exits.
void InstallSessionSummary();
