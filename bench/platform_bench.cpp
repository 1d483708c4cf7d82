// The install checks of a large cross-promotion catalogue: every check is one call of the
// phone-service stand-in, recorded in platform.jsonl. The time per check against appending a
// line of the same length to a file kept open (counter "x_append"), for distinct package
// names and for one name asked again and again.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/core/World.h"
#include "engine/services/Platform.h"
#include "framework/core/Utils/OS.h"

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path FreshDir() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("getaway-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Seconds per line written with one write() each to a file opened once.
double AppendSeconds(const std::filesystem::path& dir, size_t lineBytes, int lines) {
    std::string line(lineBytes - 1, 'x');
    line += '\n';
    int fd =
        ::open((dir / "baseline.jsonl").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    auto begin = Clock::now();
    for (int i = 0; i < lines; ++i)
        if (::write(fd, line.data(), line.size()) < 0) break;
    double s = std::chrono::duration<double>(Clock::now() - begin).count();
    ::close(fd);
    return s / lines;
}

void BM_InstallCheckRecorded(benchmark::State& state) {
    const bool distinct = state.range(0) != 0;
    engine::World::Destroy();
    auto dir = FreshDir();
    engine::Platform::Get().SetDataDir(dir);
    std::string name = "com.studio.game";
    size_t n = 0;
    auto begin = Clock::now();
    for (auto _ : state) {
        if (distinct) name = "com.studio.game" + std::to_string(n);
        benchmark::DoNotOptimize(Utils::OS::IsGameInstalled(name));
        ++n;
    }
    double perCheck = std::chrono::duration<double>(Clock::now() - begin).count() / n;
    std::ifstream in(dir / "platform.jsonl", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    double perLine = lines ? AppendSeconds(dir, text.size() / lines, 20000) : 0;
    state.counters["lines_per_check"] = static_cast<double>(lines) / static_cast<double>(n);
    if (perLine > 0) state.counters["x_append"] = perCheck / perLine;
    engine::World::Destroy();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_InstallCheckRecorded)->ArgName("distinct_names")->Arg(1)->Arg(0);

}  // namespace
