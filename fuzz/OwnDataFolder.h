// Set-up the save fuzzers share: no log on stderr, and a data folder of the
// process's own, since the save code resolves its paths against it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"

inline void QuietLogAndOwnDataFolder() {
    engine::Log::SetStderrEnabled(false);
    engine::DataPaths::SetPersistent(std::filesystem::temp_directory_path() /
                                     ("getaway-fuzz-" + std::to_string(getpid())));
}
