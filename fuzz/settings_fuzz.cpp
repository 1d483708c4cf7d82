// The settings store reads <data-dir>/settings.json at its first use: any bytes there must
// load (or be moved aside as unreadable) and save again, never crash or hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/SettingsStore.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = [] {
        engine::Log::SetStderrEnabled(false);
        // Memory-backed where there is one: every run saves (and syncs) the file.
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("getaway-settings-fuzz-" + std::to_string(getpid()));
        fs::create_directories(d);
        engine::DataPaths::SetPersistent(d);
        return d;
    }();
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup;
    using engine::SettingsStore;
    {
        std::ofstream out(dir / "settings.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code ec;
    fs::remove(dir / "settings.json.bad", ec);
    SettingsStore::Unload();
    for (const char* key : {"language", "sound", "music", "notifications", "vibration"}) {
        (void)SettingsStore::HasKey(key);
        (void)SettingsStore::GetInt(key, 1);
        (void)SettingsStore::GetFloat(key, 1);
        (void)SettingsStore::GetString(key, "English");
    }
    SettingsStore::SetInt("sound", 0);
    SettingsStore::SetString("language", "English");
    SettingsStore::Save();
    return 0;
}
