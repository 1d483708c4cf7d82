/*
 * Checks the two work queues of the resource manager. The loading queue runs named steps by
 * priority and dependency, one per pass, and reports its progress; the runtime queue runs unnamed
 * actions spread over frames. The first loading pass happens inside ProcessLoadingQueue itself,
 * and later ones need frames to be run, so the tests queue steps, start the run, advance frames
 * and compare which steps ran.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/KernelFixture.h"

using namespace testsupport;
using engine::LogLevel;

namespace {
class LoadingQueueTest : public KernelTest {
public:
    void Queue(const std::string& name, std::vector<std::string> deps = {}, bool high = false) {
        // The name is captured by value because the step runs long after this call has returned.
        resources->AddToLoadingQueue([this, name] { ran.push_back(name); }, name, std::move(deps),
                                     high);
    }
    // Runs the queue to its end (or for a bounded number of frames).
    void RunQueue(int maxFrames = 200) {
        resources->ProcessLoadingQueue();
        Finish(maxFrames);
    }
    // The frame limit ends the wait when steps wait on each other and loading can never be done.
    void Finish(int maxFrames = 200) {
        for (int i = 0; i < maxFrames && !resources->IsLoadingDone(); ++i) Frames(1);
    }
    std::vector<std::string> ran;
};
}  // namespace

TEST_F(LoadingQueueTest, OrderFollowsPriorityAndDependencies) {
    struct Case {
        const char* name;
        std::function<void(LoadingQueueTest&)> queue;
        std::vector<std::string> expected;
    };
    // A high-priority step goes to the front of the queue, so High2 overtakes High1. A step whose
    // dependency is still queued is passed over: GemManager runs first, then LevelManager, and
    // only then NotificationManager.
    const Case cases[] = {
        {"queue order",
         [](LoadingQueueTest& t) { t.Queue("A"), t.Queue("B"), t.Queue("C"); },
         {"A", "B", "C"}},
        {"a dependency still queued is waited for",
         [](LoadingQueueTest& t) {
             t.Queue("NotificationManager", {"LevelManager"});
             t.Queue("GemManager");
             t.Queue("LevelManager");
         },
         {"GemManager", "LevelManager", "NotificationManager"}},
        {"a dependency never queued does not block",
         [](LoadingQueueTest& t) { t.Queue("A", {"Nowhere"}), t.Queue("B"); },
         {"A", "B"}},
        {"the later high-priority step runs first",
         [](LoadingQueueTest& t) {
             t.Queue("Normal");
             t.Queue("High1", {}, true);
             t.Queue("High2", {}, true);
         },
         {"High2", "High1", "Normal"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        c.queue(*this);
        RunQueue();
        EXPECT_TRUE(resources->IsLoadingDone());
        EXPECT_EQ(ran, c.expected);
        EXPECT_FLOAT_EQ(resources->GetLoadingProgress(), 1.0f);
    }
}

TEST_F(LoadingQueueTest, AnEmptyQueueCompletesOnTheFirstPass) {
    resources->ProcessLoadingQueue();
    EXPECT_TRUE(resources->IsLoadingDone());
    EXPECT_FLOAT_EQ(resources->GetLoadingProgress(), 1.0f);
}

TEST_F(LoadingQueueTest, OneStepPerPassTwoFramesApart) {
    Queue("A");
    Queue("B");
    Queue("C");
    resources->ProcessLoadingQueue();
    EXPECT_EQ(ran.size(), 1u);  // the first pass runs as the run starts
    EXPECT_FLOAT_EQ(resources->GetLoadingProgress(), 1.0f / 3.0f);
    Frames(1);
    EXPECT_EQ(ran.size(), 1u);
    Frames(1);  // two ends of frame later: the second pass
    EXPECT_EQ(ran.size(), 2u);
    Frames(1);
    EXPECT_EQ(ran.size(), 2u);
    Frames(1);
    EXPECT_EQ(ran.size(), 3u);
}

// A and B wait for each other, yet C, which depends on neither, still runs. Twenty frames at two
// per pass make about ten passes, so the floor of five errors leaves some room.
TEST_F(LoadingQueueTest, ALoopIsReportedEveryPassAndNeverCompletes) {
    Queue("A", {"B"});
    Queue("B", {"A"});
    Queue("C");
    RunQueue(20);
    EXPECT_EQ(ran, (std::vector<std::string>{"C"}));
    EXPECT_FALSE(resources->IsLoadingDone());
    EXPECT_GE(log.Count(LogLevel::Error, "Loop dependecies detected!"), 5);
}

// The failed step counts as finished, which makes two with the one after it; a step left in the
// queue would keep loading from completing.
TEST_F(LoadingQueueTest, AThrowingStepIsLoggedCountedAndRemoved) {
    resources->AddToLoadingQueue([] { throw std::runtime_error("broken step"); }, "Broken");
    Queue("After");
    RunQueue();
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "broken step"));
    EXPECT_EQ(ran, (std::vector<std::string>{"After"}));
    EXPECT_EQ(resources->loadingStepsFinished, 2);
}

TEST_F(LoadingQueueTest, AStepThatQueuesStepsRemovesItselfNotItsNeighbour) {
    // The added high-priority step shifts the positions of the whole queue.
    resources->AddToLoadingQueue(
        [this] {
            ran.push_back("Adder");
            Queue("Urgent", {}, true);
            Queue("Late");
        },
        "Adder");
    // The queue starts as Adder, Next. While Adder runs it becomes Urgent, Adder, Next, Late, so
    // removing by the old position 0 would drop Urgent, which has not run yet.
    Queue("Next");
    resources->ProcessLoadingQueue();
    EXPECT_EQ(resources->loadingNames, (std::vector<std::string>{"Urgent", "Next", "Late"}));
    Finish();
    EXPECT_EQ(ran, (std::vector<std::string>{"Adder", "Urgent", "Next", "Late"}));
    // Progress was measured against the queue length when the run began.
    EXPECT_EQ(resources->loadingStepCount, 2);
    EXPECT_EQ(resources->loadingStepsFinished, 4);
}

TEST_F(LoadingQueueTest, ProgressMayExceedOneUntilDone) {
    resources->AddToLoadingQueue([this] { Queue("Extra"); }, "Adder");
    resources->ProcessLoadingQueue();
    Frames(2);
    // Both steps have run, but only a later pass marks the run as done. Until then progress is 2
    // finished out of the 1 counted at the start.
    EXPECT_FALSE(resources->IsLoadingDone());
    EXPECT_FLOAT_EQ(resources->GetLoadingProgress(), 2.0f);
}

// One action goes every two frames: the first by frame 2, the throwing one by frame 4, the third
// by frame 6. The End event then discards the fourth, so ten more frames leave the count at 2.
TEST_F(LoadingQueueTest, RuntimeQueueRunsOneActionEveryTwoFramesAndEndDropsThem) {
    int runs = 0;
    resources->AddToRuntimeQueue([&] { ++runs; });
    resources->AddToRuntimeQueue([&] { throw std::runtime_error("ignored"); });
    resources->AddToRuntimeQueue([&] { ++runs; });
    resources->AddToRuntimeQueue([&] { ++runs; });
    Frames(2);
    EXPECT_EQ(runs, 1);
    Frames(4);  // the throwing one is dropped without a log line
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(log.Contains(LogLevel::Exception, "ignored"));
    bus->Call<Events::Core::End>();
    Frames(10);
    EXPECT_EQ(runs, 2);
}
