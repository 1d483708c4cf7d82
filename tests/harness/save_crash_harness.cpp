// Saves one file again and again with changing contents through the real save queue, so a
// test can kill it at any moment; or checks what such a run left on disk.
//
//   save_crash_harness write --data-dir DIR [--count N]   (N saves, then flush and exit 0;
//                                                          without --count: until killed)
//   save_crash_harness verify --data-dir DIR              (prints "main=I backup=J|none")
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "framework/core/EventManager.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/Internal/GameSaveManager.h"
#include "framework/core/ResourceManager.h"

namespace {

constexpr const char* FILE_NAME = "progress.bin";
constexpr int32_t VERSION = 3;

struct Contents {
    int32_t counter;
    int64_t big;
    bool odd;
    std::string text;
    int32_t check;
};

// Every field follows from the counter, so a mix of two versions cannot pass the check.
Contents Expected(int32_t i) {
    Contents c{i, static_cast<int64_t>(i) * 1000003 - 7, i % 2 == 1, "\xC3\xBC", 0};
    size_t length = static_cast<size_t>(i) * 7919 % 4000;
    for (size_t k = 0; k < length; ++k) c.text.push_back(static_cast<char>('a' + (i + k) % 26));
    c.check = static_cast<int32_t>(static_cast<uint32_t>(i) * 2654435761u ^ length);
    return c;
}

void SaveVersion(int32_t i) {
    Contents c = Expected(i);
    GameSave save(GameSave::Type::WRITE, VERSION);
    save.WriteInt(c.counter);
    save.WriteLong(c.big);
    save.WriteBool(c.odd);
    save.WriteString(c.text);
    save.WriteInt(c.check);
    save.Save(FILE_NAME);
}

// The counter stored under `name`; -1 when there is no file, -2 (with `why`) when the file
// is not one whole version.
int32_t ReadVersion(const std::string& name, std::string& why) {
    if (!GameSave::Exists(name)) return -1;
    engine::LogCapture log;
    GameSave save(GameSave::Type::READ, -1);
    save.Load(name);
    Contents c;
    c.counter = save.ReadInt(-1);
    c.big = save.ReadLong(-1);
    c.odd = save.ReadBool(false);
    c.text = save.ReadString("");
    c.check = save.ReadInt(-1);
    Contents e = Expected(c.counter);
    if (!log.Lines().empty()) {
        why = name + ": " + log.Lines().front().text;
    } else if (save.GetVersion() != VERSION || c.counter < 0 || c.big != e.big || c.odd != e.odd ||
               c.text != e.text || c.check != e.check) {
        why = name + ": values do not belong to one version";
    } else if (save.Remaining() != 0) {
        why = name + ": " + std::to_string(save.Remaining()) + " bytes after the last value";
    } else {
        return c.counter;
    }
    return -2;
}

int Verify() {
    std::string why;
    int32_t main = ReadVersion(FILE_NAME, why);
    int32_t backup = main == -2 ? -1 : ReadVersion(std::string(FILE_NAME) + "1", why);
    if (main < 0 || backup == -2) {
        std::fprintf(stderr, "%s\n", main == -1 ? "progress.bin is missing" : why.c_str());
        return 1;
    }
    std::printf("main=%d backup=%s\n", main, backup < 0 ? "none" : std::to_string(backup).c_str());
    return 0;
}

int Write(long count) {
    std::string why;
    int32_t start = ReadVersion(FILE_NAME, why) + 1;
    if (start < 0) start = 0;  // a broken file starts over at 0 (the test has failed already)

    auto& world = engine::World::Get();
    auto* boot = engine::SceneObject::Create("Boot");
    boot->AddComponent<EventManager>();
    auto* resources = boot->AddComponent<ResourceManager>();
    auto* saves = boot->AddComponent<Internal::GameSaveManager>();
    world.RunFrame();  // first runs: the save queue registers its step
    resources->ProcessLoadingQueue();
    for (int32_t i = start; count < 0 || i < start + count; ++i) {
        SaveVersion(i);
        world.RunFrame();
    }
    return saves->FlushBlocking(10) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    std::string dataDir;
    long count = -1;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--data-dir") == 0) dataDir = argv[i + 1];
        if (std::strcmp(argv[i], "--count") == 0) count = std::stol(argv[i + 1]);
    }
    if (dataDir.empty() || (mode != "write" && mode != "verify")) {
        std::fprintf(stderr, "usage: %s write|verify --data-dir DIR [--count N]\n", argv[0]);
        return 2;
    }
    engine::DataPaths::SetPersistent(dataDir);
    return mode == "write" ? Write(count) : Verify();
}
