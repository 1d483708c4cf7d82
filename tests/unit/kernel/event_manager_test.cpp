/*
 * Checks the event bus and the queries asked by string key: who is called, in what order, and what
 * happens when an owner dies, a callback throws or nobody answers. Most tests register callbacks
 * under an owner, raise an event and compare the names the callbacks pushed into one shared list.
 * Several change the listeners from inside a running callback, since that is where a walk over the
 * list could skip or repeat an entry.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/AllocCounter.h"
#include "support/KernelFixture.h"

using namespace testsupport;
using engine::LogLevel;
namespace P = Events::Progression;

namespace {
class EventBusTest : public KernelTest {
protected:
    Listening* NewOwner(const std::string& name) {
        return engine::SceneObject::Create(name)->AddComponent<Listening>();
    }
    std::vector<std::string> calls;
};
}  // namespace

TEST_F(EventBusTest, RaisingWithoutListenersCreatesTheListSilently) {
    bus->Call<P::Restart>();
    EXPECT_EQ(bus->ListenerCount<P::Restart>(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

// The same callback registered twice under one owner is kept twice, each in its own place, hence
// a, b, a and not a, b.
TEST_F(EventBusTest, ListenersRunInRegistrationOrderAndDuplicatesRunTwice) {
    auto* a = NewOwner("A");
    std::function<void()> cb = [&] { calls.push_back("a"); };
    bus->AddListener<P::Start>(a, cb);
    bus->AddListener<P::Start>(a, [&] { calls.push_back("b"); });
    bus->AddListener<P::Start>(a, cb);
    bus->Call<P::Start>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a"}));
}

// The listeners of a component or a scene object go when it is destroyed. A plain owner is only a
// pointer with a name, with no lifetime the bus could follow, so its listener stays and is the one
// still counted at the end.
TEST_F(EventBusTest, OwnersArePrunedByKind) {
    auto* comp = NewOwner("Comp");
    auto* obj = engine::SceneObject::Create("Obj");
    int plainOwner = 0;
    bus->AddListener<P::Revive>(nullptr, [&] { calls.push_back("empty"); });
    bus->AddListener<P::Revive>(comp, [&] { calls.push_back("component"); });
    bus->AddListener<P::Revive>(obj, [&] { calls.push_back("object"); });
    bus->AddListener<P::Revive>(ListenerOwner::Plain(&plainOwner, "plain"),
                                [&] { calls.push_back("plain"); });
    bus->Call<P::Revive>();
    // An empty owner is removed before it would be called.
    EXPECT_EQ(calls, (std::vector<std::string>{"component", "object", "plain"}));

    calls.clear();
    comp->Destroy();
    obj->Destroy();
    Frames(1);
    bus->Call<P::Revive>();
    EXPECT_EQ(calls, (std::vector<std::string>{"plain"}));
    EXPECT_EQ(bus->ListenerCount<P::Revive>(), 1u);
}

TEST_F(EventBusTest, DataReachesBothKindsOfListeners) {
    auto* a = NewOwner("A");
    bus->AddListener<P::Win>(a, [&] { calls.push_back("plain"); });
    bus->AddListener<P::Win>(
        a, std::function<void(const P::Win&)>([&](const P::Win& w) {
            calls.push_back("data " + std::to_string(w.reward) + (w.perfect ? " perfect" : ""));
        }));
    bus->Call(P::Win(7, true, 3));
    EXPECT_EQ(calls, (std::vector<std::string>{"plain", "data 7 perfect"}));
}

// A raise without payload has nothing to hand to such a listener, so it is passed over and the
// error names its owner. The listener registered after it must still run.
TEST_F(EventBusTest, ListenerWantingDataIsSkippedWithTheErrorWhenNoneIsSent) {
    auto* a = NewOwner("Menu");
    bus->AddListener<P::Start>(
        a, std::function<void(const P::Start&)>([&](const P::Start&) { calls.push_back("data"); }));
    bus->AddListener<P::Start>(a, [&] { calls.push_back("after"); });
    bus->Call<P::Start>();
    EXPECT_EQ(calls, (std::vector<std::string>{"after"}));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Event Events.Progression.Start has no additional data but Menu "
                             "(Listening) is listening for it"));
}

TEST_F(EventBusTest, AThrowingListenerIsLoggedAndTheRestStillRun) {
    auto* a = NewOwner("A");
    bus->AddListener<P::Restart>(a, [&] { throw std::runtime_error("boom"); });
    bus->AddListener<P::Restart>(a, [&] { calls.push_back("after"); });
    EXPECT_NO_THROW(bus->Call<P::Restart>());
    EXPECT_EQ(calls, (std::vector<std::string>{"after"}));
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "boom"));
}

TEST_F(EventBusTest, ReRaisingTheSameTypeNeitherSkipsNorRepeatsListeners) {
    // The raiser destroys an owner listed before it and raises again: the inner raise must
    // not prune the list under the outer walk, or the outer walk would skip "after".
    auto* before = NewOwner("Before");
    auto* raiser = NewOwner("Raiser");
    auto* after = NewOwner("After");
    int depth = 0;
    bus->AddListener<P::Restart>(before, [&] { calls.push_back("before"); });
    bus->AddListener<P::Restart>(raiser, [&] {
        calls.push_back("raiser");
        // Only the first call raises again, otherwise the recursion would never end. The inner
        // walk passes over the destroyed owner and calls raiser and after, then the outer walk
        // goes on to after: five calls in all.
        if (depth++ == 0) {
            before->Destroy();
            bus->Call<P::Restart>();
        }
    });
    bus->AddListener<P::Restart>(after, [&] { calls.push_back("after"); });
    bus->Call<P::Restart>();
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "raiser", "raiser", "after", "after"}));
}

TEST_F(EventBusTest, ListenersAddedDuringAWalkRunInThatWalk) {
    auto* a = NewOwner("A");
    bus->AddListener<P::Restart>(a, [&] {
        calls.push_back("outer");
        // The size is 1 only just after the first outer push, so a single listener is added even
        // if this callback runs again.
        if (calls.size() == 1) bus->AddListener<P::Restart>(a, [&] { calls.push_back("added"); });
    });
    bus->Call<P::Restart>();
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "added"}));
}

// The victim is registered second, so the walk has yet to reach it when the killer destroys its
// object. Checking owners once at the start of the walk would not be enough.
TEST_F(EventBusTest, AListenerDestroyedDuringAWalkIsNotCalledAfterwards) {
    auto* killer = NewOwner("Killer");
    auto* victim = NewOwner("Victim");
    bus->AddListener<P::Restart>(killer, [&] { victim->GetSceneObject()->Destroy(); });
    bus->AddListener<P::Restart>(victim, [&] { calls.push_back("victim"); });
    bus->Call<P::Restart>();
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventBusTest, RemoveListenersDropsEveryRegistrationOfThatOwner) {
    auto* a = NewOwner("A");
    auto* b = NewOwner("B");
    bus->AddListener<P::Start>(a, [&] { calls.push_back("a"); });
    bus->AddListener<P::Restart>(a, [&] { calls.push_back("a2"); });
    bus->AddListener<P::Start>(b, [&] { calls.push_back("b"); });
    bus->RemoveListeners(a);
    bus->Call<P::Start>();
    bus->Call<P::Restart>();
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

TEST_F(EventBusTest, RaisingAnEventWithoutPayloadAndAnIdleFrameAllocateNothing) {
    auto* a = NewOwner("A");
    int n = 0;
    for (int i = 0; i < 10; ++i) bus->AddListener<P::Start>(a, [&n] { ++n; });
    // Warm-up raise, so that one-time allocations happen before counting starts. The final 20 is
    // ten listeners times two raises, which shows that the measured raise did reach them.
    bus->Call<P::Start>();
    Frames(3);  // settle first-run and capacity growth
    AllocScope scope;
    bus->Call<P::Start>();
    Frames(5);
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_EQ(n, 20);
}

TEST_F(EventBusTest, QueriesAnswerOnceRegisteredAndAreNeutralOtherwise) {
    EXPECT_FALSE(queries->AskBool("IsPlaying"));
    EXPECT_EQ(queries->AskInt("CommonLevel"), 0);
    EXPECT_EQ(queries->AskSceneObject("Anything"), nullptr);
    queries->AskVoid("Nothing");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No listeners for bool query \"IsPlaying\""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No listeners for int query \"CommonLevel\""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No listeners for SceneObject query \"Anything\""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No listeners for void query \"Nothing\""));

    // The first answer for a key wins: the second registration is refused with an error and the
    // question still gets true. The callback's return type selects the kind, which is why the 12
    // below is written as int32_t.
    queries->Listen("IsBonusLevel", [] { return true; });
    queries->Listen("IsBonusLevel", [] { return false; });
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "There is already a listener for query \"IsBonusLevel\""));
    EXPECT_TRUE(queries->AskBool("IsBonusLevel"));
    // The four kinds are independent: the same key may live in several.
    queries->Listen("IsBonusLevel", [] { return int32_t{12}; });
    EXPECT_EQ(queries->AskInt("IsBonusLevel"), 12);
}

// A level's objects listen for an event that may never be raised in a long session (a second
// chance), then go away without removing their listeners: the list must not keep them all.
TEST_F(EventBusTest, ListenersOfGoneOwnersDoNotPileUpOnARarelyRaisedEvent) {
    // Registers and destroys owners one at a time without ever raising the event, so a cleanup
    // tied only to raising would never run. Returns the bytes malloc has in use, a glibc figure.
    auto liveAfter = [&](int owners) {
        for (int i = 0; i < owners; ++i) {
            auto* o = NewOwner("Level");
            bus->AddListener<P::Revive>(o, [] {});
            o->Obj()->Destroy();
            Frames(1);
        }
        return mallinfo2().uordblks;
    };
    // The smaller round comes first to take in growth that happens once. The 6000 owners after it
    // may then add less than 65536 bytes, about 11 bytes each.
    const size_t few = liveAfter(300);
    const size_t many = liveAfter(6000);
    // Keeping every one would hold a callback and an object handle each: about 600 KB here.
    EXPECT_LT(many, few + 64 * 1024) << "heap grew by " << (many - few);
    EXPECT_EQ(bus->ListenerCount<P::Revive>(), 0u);
}
