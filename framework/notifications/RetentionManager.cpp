#include "framework/notifications/RetentionManager.h"

#include "framework/core/Internal/GameSave.h"
#include "framework/core/ResourceManager.h"
#include "framework/notifications/SaveAside.h"

using engine::LocalDateTime;

void RetentionManager::OnFirstRun() {
    engine::Ref<RetentionManager> self(this);
    ResourceManager::instance->AddToLoadingQueue(
        [self] {
            if (self) self->Init();
        },
        "RetentionManager");
}

void RetentionManager::Init() {
    Load();
    StartRoutine(DayRoutine());
}

void RetentionManager::Load() {
    if (GameSave::Exists(SAVE_FILE_NAME)) {
        GameSave r(GameSave::Type::READ, -1);
        r.Load(SAVE_FILE_NAME);
        // Two 8-byte times and a 4-byte count must all be present, so a truncated file is set
        // aside and not half used.
        if (r.HasReader() && r.GetVersion() == SAVE_FILE_VERSION && r.Remaining() >= 8 + 8 + 4) {
            firstTime = LocalDateTime::FromBinary(r.ReadLong(0));
            consecutiveStartTime = LocalDateTime::FromBinary(r.ReadLong(0));
            consecutiveDayCount = r.ReadInt(1);
            // A count below 1 cannot come from this code: the run starts again today.
            if (consecutiveDayCount >= 1) return;
        }
        SaveAside::KeepAside(SAVE_FILE_NAME);
    }
    // This also overwrites times already read from a file whose count was then rejected.
    firstTime = consecutiveStartTime = LocalDateTime::Now();
    consecutiveDayCount = 1;
    Save();
}

void RetentionManager::Save() {
    GameSave w(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    // Plain local ticks, without a zone mark.
    w.WriteLong(firstTime.ticks);
    w.WriteLong(consecutiveStartTime.ticks);
    w.WriteInt(consecutiveDayCount);
    w.Save(SAVE_FILE_NAME);
}

void RetentionManager::CheckDay() {
    LocalDateTime now = LocalDateTime::Now();
    // Calendar dates in local time: the day after the last one counted goes on, a later one
    // (or an earlier one, when the clock was set back) starts again.
    const LocalDateTime last = consecutiveStartTime.Date().AddDays(consecutiveDayCount - 1.0);
    const LocalDateTime next = last.AddDays(1);
    const LocalDateTime today = now.Date();
    if (today != last && today != next) {
        consecutiveDayCount = 1;
        consecutiveStartTime = now;
        Save();
    } else if (today == next && today != last) {
        ++consecutiveDayCount;
        Save();
    }
}

engine::Routine RetentionManager::DayRoutine() {
    for (;;) {
        CheckDay();
        co_await engine::Seconds(DAY_CHECK_INTERVAL);
    }
}
