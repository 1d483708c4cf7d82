// Feeds arbitrary bytes to the save reader. Input: the first byte gives how many of the
// following bytes are read operations (each byte % 4: int, long, bool, text); the rest is the
// file. Checks: no crash or over-read, the reader never moves back, text read can always be
// written again, and when every read succeeded, writing the values and reading them back
// gives the same values.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "framework/core/Internal/GameSave.h"

namespace {

std::atomic<int> g_errors{0};

struct Value {
    int kind;
    int64_t number;
    std::string text;
};

Value ReadOne(GameSave& r, int kind) {
    switch (kind) {
        case 0:
            return {kind, r.ReadInt(0), {}};
        case 1:
            return {kind, r.ReadLong(0), {}};
        case 2:
            return {kind, r.ReadBool(false), {}};
        default:
            return {kind, 0, r.ReadString("")};
    }
}

void WriteOne(GameSave& w, const Value& v) {
    switch (v.kind) {
        case 0:
            w.WriteInt(static_cast<int32_t>(v.number));
            break;
        case 1:
            w.WriteLong(v.number);
            break;
        case 2:
            w.WriteBool(v.number != 0);
            break;
        default:
            w.WriteString(v.text);
            break;
    }
}

bool Same(const Value& a, const Value& b) {
    return a.number == b.number && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderrEnabled(false);
    engine::Log::AddSink([](engine::LogLevel level, const std::string&) {
        if (level == engine::LogLevel::Error) ++g_errors;
    });
    // Save objects create their folder; give them one of their own.
    auto dir =
        std::filesystem::temp_directory_path() / ("getaway-fuzz-" + std::to_string(getpid()));
    engine::DataPaths::SetPersistent(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t opCount = std::min<size_t>(data[0] % 33, size - 1);
    const uint8_t* ops = data + 1;
    const std::vector<uint8_t> file(data + 1 + opCount, data + size);

    g_errors = 0;
    GameSave r(GameSave::Type::READ, -1);
    r.LoadBytes(file);
    const bool versionRead = g_errors == 0;
    GameSave w(GameSave::Type::WRITE, r.GetVersion());
    g_errors = 0;  // a negative version is reported by the writer; that is not a read error
    std::vector<Value> values;
    size_t left = r.Remaining();
    for (size_t i = 0; i < opCount; ++i) {
        values.push_back(ReadOne(r, ops[i] % 4));
        if (r.Remaining() > left) std::abort();  // the reader moved back
        left = r.Remaining();
        size_t before = w.GetData().size();
        WriteOne(w, values.back());
        if (w.GetData().size() == before) std::abort();  // a value read could not be written
    }
    if (!versionRead || g_errors != 0) return 0;

    GameSave again(GameSave::Type::READ, -1);
    again.LoadBytes(w.GetData());
    if (again.GetVersion() != r.GetVersion()) std::abort();
    for (const Value& v : values)
        if (!Same(ReadOne(again, v.kind), v)) std::abort();
    if (again.Remaining() != 0 || g_errors != 0) std::abort();
    return 0;
}
