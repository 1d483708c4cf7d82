/*
 * Moves a save that failed to load out of its own path and logs where it went, so the caller can
 * write defaults under the original name.
 */
#include "framework/notifications/SaveAside.h"

#include <filesystem>
#include <system_error>

#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "framework/core/Internal/GameSave.h"

void SaveAside::KeepAside(const std::string& name) {
    std::string why;
    const auto aside = engine::KeepAside(GameSave::GetPath(name), ".unreadable", why);
    // An empty path signals failure, with the reason in `why`.
    if (aside.empty())
        engine::Log::Error("Save file \"" + name +
                           "\" cannot be read and could not be kept aside: " + why);
    else
        engine::Log::Error("Save file \"" + name + "\" cannot be read; kept as \"" +
                           aside.filename().string() + "\" and started afresh");
}
