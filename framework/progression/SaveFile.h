#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/Object.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/ResourceManager.h"

namespace ProgressionSave {

// The life cycle every manager here follows: a missing file is the first launch (defaults
// set and written at once), otherwise the file is read value by value with fallbacks, and a
// file that is not whole is read from its backup (GameSave::LoadChecked). `version` is the
// one this build writes.
inline void LoadOrInit(const std::string& name, int32_t version,
                       const std::function<void(GameSave&)>& read,
                       const std::function<void()>& initFirstTime) {
    if (!GameSave::Exists(name)) {
        initFirstTime();
        return;
    }
    GameSave::LoadChecked(name, version, read);
}

// Queues the manager's Init on the loading queue under `label`; skipped when the manager
// is gone by the time the queue reaches it.
template <class Manager>
void QueueInit(Manager* manager, const char* label) {
    engine::Ref<Manager> self(manager);
    ResourceManager::instance->AddToLoadingQueue(
        [self] {
            if (self) self->Init();
        },
        label);
}

// Writes one file of int32 records with the given version.
template <class... Values>
void SaveInts(const std::string& name, int32_t version, Values... values) {
    GameSave save(GameSave::Type::WRITE, version);
    (save.WriteInt(values), ...);
    save.Save(name);
}

// Counts never wrap around: they stop at the ends of the int32 range.
inline int32_t ClampToInt32(int64_t v) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

}  // namespace ProgressionSave
