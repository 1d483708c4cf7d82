/*
 * Declares the event types that EventManager raises, grouped in namespaces by area. Each derives
 * from IGameEvent and carries a TypeName string, which serves for log and trace lines while the
 * C++ type itself picks the listeners. Events without data come from a macro, those with one
 * integer from a second macro, and the rest are written out.
 */
#pragma once

#include <cstdint>

#include "engine/math/Math.h"

// Base of every event type. Listeners get events by const reference and never change them.
struct IGameEvent {
    // Listeners receive an event as this base and it is cast back with static_cast, which checks
    // nothing at run time. The type named in Call therefore decides which fields are read.
    virtual ~IGameEvent() = default;
};

class LevelManager;

// Level kinds; the values are stored and sent, so they never change.
enum class LevelType : int32_t { COMMON = 0, BONUS = 1, CHALLENGE = 2 };

// The group is passed by hand because a macro can't see the namespace around it, so the two have
// to be kept equal. GETAWAY_EVENT(Tick, Core) gives TypeName "Events.Core.Tick".
#define GETAWAY_EVENT(Name, Group)                                          \
    struct Name : IGameEvent {                                              \
        static constexpr const char* TypeName = "Events." #Group "." #Name; \
    }

namespace Events::Core {
GETAWAY_EVENT(Tick, Core);
GETAWAY_EVENT(PreInit, Core);
GETAWAY_EVENT(Init, Core);
GETAWAY_EVENT(End, Core);
GETAWAY_EVENT(SessionStart, Core);
}  // namespace Events::Core

namespace Events::Progression {
GETAWAY_EVENT(Start, Progression);
GETAWAY_EVENT(Revive, Progression);
GETAWAY_EVENT(Restart, Progression);

struct SkipLevel : IGameEvent {
    static constexpr const char* TypeName = "Events.Progression.SkipLevel";
    SkipLevel() = default;
};

struct Win : IGameEvent {
    static constexpr const char* TypeName = "Events.Progression.Win";
    Win(int32_t reward_, bool perfect_, int32_t perfectReward_)
        : reward(reward_), perfect(perfect_), perfectReward(perfectReward_) {}
    // Const members fix the values at construction; such an event can be copied but not assigned.
    const int32_t reward;
    const bool perfect;
    const int32_t perfectReward;
};

struct Fail : IGameEvent {
    static constexpr const char* TypeName = "Events.Progression.Fail";
    // Explicit, so a bare number is not silently turned into an event.
    explicit Fail(int32_t progressPercent_) : progressPercent(progressPercent_) {}
    const int32_t progressPercent;
};

struct LoadLevel : IGameEvent {
    static constexpr const char* TypeName = "Events.Progression.LoadLevel";
    // The enum class doesn't convert to or from an integer by itself, so swapped arguments fail to
    // compile.
    LoadLevel(::LevelType levelType_, int32_t levelNum)
        : levelType(levelType_), levelNumber(levelNum) {}
    const ::LevelType levelType;
    const int32_t levelNumber;
};

struct LevelProgressChanged : IGameEvent {
    static constexpr const char* TypeName = "Events.Progression.LevelProgressChanged";
    // Not const and without a constructor: the raiser makes the event, sets this field and then
    // raises it.
    float progress = 0;
};

// The second argument names the field. GETAWAY_COUNT_EVENT(GemCountChanged, gemCount) gives a
// struct whose value is read as gemCount and whose TypeName is
// "Events.Progression.GemCountChanged"; the group is fixed in the text.
#define GETAWAY_COUNT_EVENT(Name, Field)                                     \
    struct Name : IGameEvent {                                               \
        static constexpr const char* TypeName = "Events.Progression." #Name; \
        explicit Name(int32_t v) : Field(v) {}                               \
        const int32_t Field;                                                 \
    }
GETAWAY_COUNT_EVENT(AddGems, count);
GETAWAY_COUNT_EVENT(SpendGems, count);
GETAWAY_COUNT_EVENT(GemCountChanged, gemCount);
GETAWAY_COUNT_EVENT(AddScore, count);
GETAWAY_COUNT_EVENT(ScoreChanged, score);
GETAWAY_COUNT_EVENT(VerbalRewardGiven, tier);
#undef GETAWAY_COUNT_EVENT
}  // namespace Events::Progression

namespace Events::UI {
GETAWAY_EVENT(WorldOccluded, UI);
GETAWAY_EVENT(WorldNoLongerOccluded, UI);
GETAWAY_EVENT(GemParticleAbsorbed, UI);

struct AddGemParticlesWorld : IGameEvent {
    static constexpr const char* TypeName = "Events.UI.AddGemParticlesWorld";
    AddGemParticlesWorld(engine::Vec3 position_, int32_t particleCount_)
        : position(position_), particleCount(particleCount_) {}
    // The two fields a listener may adjust.
    engine::Vec3 position;
    int32_t particleCount;
};
}  // namespace Events::UI

namespace Events::Analytics {
GETAWAY_EVENT(RemoteConfigReceived, Analytics);
}  // namespace Events::Analytics

#undef GETAWAY_EVENT
