// The stand-in services write every call to their files but keep only the newest few in
// memory: a long session's memory must not grow with the number of calls.
#include <gtest/gtest.h>
#include <malloc.h>

#include <functional>

#include "engine/core/World.h"
#include "engine/services/AnalyticsSdk.h"
#include "engine/services/Platform.h"
#include "engine/storage/DataPaths.h"
#include "support/GameRun.h"

namespace {

struct Service {
    const char* name;
    const char* file;
    std::function<void(int)> record;
    std::function<std::vector<nlohmann::json>()> recorded;
    std::function<int(const nlohmann::json&)> numberOf;
};

void PrintTo(const Service& s, std::ostream* os) {
    *os << s.name;
}

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

class ServiceRecords : public ::testing::TestWithParam<Service> {
protected:
    void SetUp() override {
        previous_ = engine::DataPaths::Persistent();
        engine::DataPaths::SetPersistent(data_.Path());
        engine::World::Destroy();  // the stand-ins belong to the World: start from none
        engine::Platform::Get().ResetForTests();
        engine::Platform::Get().SetDataDir(data_.Path());
    }
    void TearDown() override {
        engine::World::Destroy();  // the stand-ins belong to the World: start from none
        engine::Platform::Get().ResetForTests();
        engine::Platform::Get().SetDataDir({});
        engine::DataPaths::SetPersistent(previous_);
    }
    testsupport::TempDir data_;
    std::filesystem::path previous_;
};

TEST_P(ServiceRecords, KeepTheNewestInMemoryAndEveryCallInTheFile) {
    const Service& s = GetParam();
    constexpr int FEW = 300, MANY = 30000;
    for (int i = 0; i < FEW; ++i) s.record(i);
    const size_t afterFew = HeapInUse();
    for (int i = FEW; i < MANY; ++i) s.record(i);
    const size_t afterMany = HeapInUse();
    // Each kept record costs about a kilobyte; keeping them all would be tens of megabytes.
    EXPECT_LT(afterMany, afterFew + 256 * 1024) << "heap grew by " << (afterMany - afterFew);

    auto kept = s.recorded();
    ASSERT_EQ(kept.size(), engine::RecentRecords<nlohmann::json>::CAPACITY);
    EXPECT_EQ(s.numberOf(kept.front()), MANY - static_cast<int>(kept.size()));
    EXPECT_EQ(s.numberOf(kept.back()), MANY - 1);
    EXPECT_EQ(testsupport::Lines(testsupport::ReadText(data_ / s.file)).size(),
              static_cast<size_t>(MANY));
}

INSTANTIATE_TEST_SUITE_P(
    Services, ServiceRecords,
    ::testing::Values(
        Service{"Analytics", "analytics.jsonl",
                [](int i) { engine::AnalyticsSdk::Get().DesignEvent("Soak:Call", i); },
                [] { return engine::AnalyticsSdk::Get().Recorded(); },
                [](const nlohmann::json& j) { return static_cast<int>(j["value"].get<double>()); }},
        Service{"Platform", "platform.jsonl",
                [](int i) {
                    engine::Platform::Get().Record("soak", {{"n", i}});
                },
                [] { return engine::Platform::Get().RecordedCalls(); },
                [](const nlohmann::json& j) { return j["n"].get<int>(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
