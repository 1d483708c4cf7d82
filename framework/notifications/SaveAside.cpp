/*
 * Moves an unreadable save file out of the way by renaming it, so that the caller can write a new
 * one under the old name.
 */
#include "framework/notifications/SaveAside.h"

#include <filesystem>
#include <system_error>

#include "engine/log/Log.h"
#include "framework/core/Internal/GameSave.h"

void SaveAside::KeepAside(const std::string& name) {
    auto path = GameSave::GetPath(name);
    auto aside = path;
    aside += ".unreadable";
    std::error_code ec;
    // With an error code the rename reports failure without throwing, so the caller carries on
    // either way.
    std::filesystem::rename(path, aside, ec);
    if (ec)
        engine::Log::Error("Save file \"" + name +
                           "\" cannot be read and could not be kept aside: " + ec.message());
    else
        engine::Log::Error("Save file \"" + name + "\" cannot be read; kept as \"" + name +
                           ".unreadable\" and started afresh");
}
