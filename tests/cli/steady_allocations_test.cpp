// A steady frame of the real game allocates nothing: the same run twice as long makes exactly
// as many heap allocations, every thread and library counted.
#include <gtest/gtest.h>

#include "support/GameRun.h"

#ifdef ALLOC_PRELOAD
using namespace testsupport;

namespace {

unsigned long AllocationsOver(double seconds, const std::vector<std::string>& extra) {
    TempDir data;
    std::vector<std::string> args = {"--run-for", std::to_string(seconds), "--seed", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto file = data / "allocations.txt";
    auto r = RunGetaway(data, args, "",
                        {{"LD_PRELOAD", ALLOC_PRELOAD}, {"ALLOC_COUNT_FILE", file.string()}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::stoul(ReadText(file));
}

struct SteadyScene {
    const char* what;
    std::vector<std::string> args;
};

void PrintTo(const SteadyScene& c, std::ostream* os) {
    *os << c.what;
}

class SteadyFrames : public ::testing::TestWithParam<SteadyScene> {};

TEST_P(SteadyFrames, AllocateNothing) {
    // Both runs are past the start's loading, network and first saves by 20 s; the second
    // adds 1 200 frames of the same scene.
    const auto shorter = AllocationsOver(20, GetParam().args);
    const auto longer = AllocationsOver(40, GetParam().args);
    EXPECT_EQ(longer, shorter) << (long)(longer - shorter) << " allocations in 1200 more frames";
}

// With its cross-promotion video (decoded when drawn, after its first pass) and without.
const SteadyScene SCENES[] = {
    {"StartMenuIdle", {}},
    {"StartMenuIdleNoVideo", {"--config", "AppConfig.crossPromotion=false"}},
};

INSTANTIATE_TEST_SUITE_P(Scenes, SteadyFrames, ::testing::ValuesIn(SCENES),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
#endif
