#pragma once

// The storage of one tween or sequence: what both share, and what each adds.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine::tweening {

// Times are accumulated in double; a step that lands within this of a boundary counts as on
// it, so a 0.2 s tween fed 12 float steps of 1/60 finishes on the 12th.
inline constexpr double kEps = 1e-5;
// Bounds the loops one update may run through (tiny endless loops after a long frame).
inline constexpr int64_t kMaxLoopsPerMove = 1000;

enum class SlotState : uint8_t { Free, Live, Dead };

// What tweens and sequences share.
struct Core {
    uint32_t index = 0;  // slot in its pool
    uint32_t generation = 1;
    SlotState state = SlotState::Free;
    bool isSequence = false;
    std::shared_ptr<ObjectCell> target;
    double delay = 0;
    double duration = 0;  // one loop
    int loops = 1;        // -1: endless
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool paused = false;
    bool nested = false;
    bool busy = false;  // its update or completion is running: controls are deferred
    bool pendingComplete = false;
    bool pendingRestart = false;
    bool pendingRestartDelay = true;
    Ease ease = Ease::Linear;
    bool useCurve = false;
    Curve curve;  // kept between lives so its storage is reused
    std::function<void()> onComplete, onKill, onUpdate, onStepComplete;
    double elapsed = 0;  // time played, delay included
    bool atEnd = false;  // the last move reached the end of the last loop
    int64_t completedLoops = 0;
    Core* parent = nullptr;

    void ResetCore() {
        state = SlotState::Free;
        target.reset();
        delay = duration = elapsed = 0;
        atEnd = false;
        loops = 1;
        loopType = LoopType::Restart;
        unscaled = paused = nested = busy = false;
        pendingComplete = pendingRestart = false;
        pendingRestartDelay = true;
        ease = Ease::Linear;
        useCurve = false;
        onComplete = onKill = onUpdate = onStepComplete = nullptr;
        completedLoops = 0;
        parent = nullptr;
    }
};

struct TweenSlot : Core {
    detail::AnyTrack track;
    bool startFixed = false;  // start given at creation or by From()
    bool captured = false;    // start read and end resolved
    bool relative = false;
    bool speedBased = false;
    bool fromApplied = false;

    void Reset() {
        ResetCore();
        track = std::monostate{};
        startFixed = captured = relative = speedBased = fromApplied = false;
    }
};

struct SeqItem {
    enum class Kind : uint8_t { Child, Callback };
    Kind kind = Kind::Child;
    Core* child = nullptr;
    double start = 0;
    double length = 0;
    std::function<void()> callback;
};

struct SeqSlot : Core {
    std::vector<SeqItem> items;  // sorted by start, insertion order among equals
    double lastStart = 0;        // where Join puts the next child
    bool placed = false;         // has been moved at least once
    int64_t pass = 0;            // current loop
    double local = 0;            // time within the current loop
    bool passFresh = true;       // nothing of the current loop has been played yet

    void Reset() {
        ResetCore();
        items.clear();
        lastStart = local = 0;
        pass = 0;
        placed = false;
        passFresh = true;
    }
};

}  // namespace engine::tweening
