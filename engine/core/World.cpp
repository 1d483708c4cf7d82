/*
 * Drives one World through its frames and takes components from attachment to release. An attached
 * component gets its created and enabled hooks, waits in pendingFirstRun_, then joins the three
 * hook lists that RunFrame walks. RequestDestroy only marks and queues; FlushDestroyed later runs
 * the disabled and destroyed hooks and frees the memory. A hook may cause a flush while a list is
 * being walked, so slots are nulled at once and closed up later.
 */
#include "engine/core/World.h"

#include <unordered_map>
#include <unordered_set>

#include <algorithm>

#include "engine/core/ContentError.h"
#include "engine/log/Log.h"

namespace engine {

namespace {
World* g_world = nullptr;

template <class Fn>
void SafeHook(Component* c, const char* hook, Fn&& fn) {
    World::RunHook(c, hook, std::forward<Fn>(fn));
}

void CallCreated(Component* c) {
    SafeHook(c, "created", [&] {
        c->BeforeCreated();
        c->OnCreated();
    });
}

// Where each component sits in one of the frame loop's lists, indexed on first use; lists
// only grow at the back while destruction runs, so what is not indexed is in the tail.
class SlotIndex {
public:
    explicit SlotIndex(std::vector<Component*>& list) : list_(&list) {}
    // Nulls the slot of c instead of erasing it, so the positions stored for other components stay
    // right. The first call builds the map.
    void Clear(Component* c) {
        auto& list = *list_;
        if (!built_) {
            built_ = true;
            indexed_ = list.size();
            for (size_t i = 0; i < indexed_; ++i)
                if (list[i]) slots_.emplace(list[i], i);
        }
        // The slot is compared again because it may have been nulled since indexing, and a new
        // component can reuse a freed address. Such a component sits past indexed_, where the scan
        // below finds it.
        auto it = slots_.find(c);
        if (it != slots_.end() && list[it->second] == c) {
            list[it->second] = nullptr;
            return;
        }
        for (size_t i = indexed_; i < list.size(); ++i)
            if (list[i] == c) list[i] = nullptr;
    }

private:
    std::vector<Component*>* list_;
    std::unordered_map<Component*, size_t> slots_;
    size_t indexed_ = 0;
    bool built_ = false;
};

// AfterDestroyed runs outside the guard, so it still happens when OnDestroyed throws a
// std::exception.
void CallDestroyed(Component* c) {
    SafeHook(c, "destroyed", [&] { c->OnDestroyed(); });
    c->AfterDestroyed();
}
}  // namespace

World::World()
    : active_(std::make_unique<Scene>("None")),
      persistent_(std::make_unique<Scene>("Persistent")),
      clock_(std::make_unique<VirtualClock>(60)) {
    components_.reserve(1024);
    for (auto* list : {&frameHooks_, &afterFrameHooks_, &fixedStepHooks_}) list->reserve(1024);
    pendingFirstRun_.reserve(256);
    destroyObjects_.reserve(64);
    destroyComponents_.reserve(64);
    posted_.reserve(16);
    postedSwap_.reserve(16);
}

void World::HookFailed(Component* c, const char* hook, const std::exception& e) {
    if (auto* content = dynamic_cast<const ContentError*>(&e)) {
        ReportFatalContentError(content->Line());
        return;
    }
    Log::Exception(c->ToString() + " " + hook + ": " + e.what());
}

World::~World() {
    // Objects first, while the services their hooks use still exist.
    routines_.Clear();
    active_->DestroyAll();
    persistent_->DestroyAll();
    FlushDestroyed(true);
    // Destroyed hooks run by the flush may have started routines, so the scheduler is emptied a
    // second time.
    routines_.Clear();
    systems_.clear();
    // Cleared by hand rather than left to the member's destructor, so that service destructors run
    // while the scenes, clock and scheduler members still exist.
    services_.Clear();
}

World& World::Get() {
    if (!g_world) g_world = new World();
    return *g_world;
}

World* World::Current() {
    return g_world;
}

void World::Destroy() {
    if (!g_world) return;
    // Stays current while it is torn down: hooks and destructors still reach it.
    delete g_world;
    g_world = nullptr;
}

ServiceTable& WorldServices() {
    return World::Get().Services();
}

// The old Scene is released only after the flush, so the hooks it runs still see it as active. No
// compacting, as a hook loop may be the caller.
Scene* World::ReplaceActiveScene(std::string name) {
    active_->DestroyAll();
    FlushDestroyed();
    active_ = std::make_unique<Scene>(std::move(name));
    return active_.get();
}

void World::AddSystem(FrameSystem::Phase phase, FrameSystem* system) {
    systems_.push_back({phase, system});
}

void World::RemoveSystem(FrameSystem* system) {
    std::erase_if(systems_, [system](auto& p) { return p.second == system; });
}

void World::Post(std::function<void()> fn) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
}

// The batch is swapped out under the lock and run without it, so a task may call Post without
// deadlocking. What it posts lands in posted_ and waits for the next drain.
void World::DrainPosted() {
    {
        std::lock_guard lock(postMutex_);
        if (posted_.empty()) return;
        postedSwap_.swap(posted_);
    }
    for (auto& fn : postedSwap_) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Exception(std::string("Main-thread task failed: ") + e.what());
        }
    }
    postedSwap_.clear();
}

void World::OnComponentAttached(Component* c) {
    components_.push_back(c);
    c->attachOrder = ++attached_;
    firstRunsDue_ = true;
    // Inside a build the component is only listed and numbered; its hooks wait for
    // RunCreatedHooks.
    if (building_ > 0) return;
    c->createdCalled = true;
    CallCreated(c);
    if (!c->IsDestroyed() && c->IsActiveAndEnabled() && !c->enabledCalled) {
        c->enabledCalled = true;
        SafeHook(c, "enabled", [&] { c->OnEnabled(); });
    }
    pendingFirstRun_.push_back(c);
}

// Builds nest. After two BeginBuild calls building_ is 2: the inner EndBuild lowers it to 1 and
// runs nothing, the outer one reaches 0 and runs the hooks for its own root. A null root ends the
// build without hooks.
void World::EndBuild(SceneObject* root) {
    if (--building_ == 0 && root) RunCreatedHooks(root);
}

void World::RunCreatedHooks(SceneObject* root) {
    // Copy first: created hooks may add objects.
    std::vector<Component*> comps;
    root->VisitDepthFirst([&](const SceneObject* o) {
        for (auto& c : o->Components()) comps.push_back(c.get());
    });
    std::vector<Ref<Component>> refs(comps.begin(), comps.end());
    for (auto& r : refs) {
        Component* c = r.Get();
        if (!c || c->createdCalled) continue;
        c->createdCalled = true;
        CallCreated(c);
        pendingFirstRun_.push_back(c);
        firstRunsDue_ = true;
    }
    // A second pass, so the created hooks of the whole copied subtree come before the first
    // enabled hook run here. Inactive components are skipped and keep enabledCalled false.
    for (auto& r : refs) {
        Component* c = r.Get();
        if (!c || c->enabledCalled || !c->IsActiveAndEnabled()) continue;
        c->enabledCalled = true;
        SafeHook(c, "enabled", [&] { c->OnEnabled(); });
    }
}

// Marks the whole subtree now but queues only its top object, from which FlushDestroyed walks down
// again. Nothing is freed here, so a hook may request the end of its own object and carry on.
void World::RequestDestroy(SceneObject* o) {
    if (!o || o->IsDestroyed()) return;
    SceneObject::NoteStructureChange();
    o->VisitDepthFirst([](const SceneObject* so) {
        const_cast<SceneObject*>(so)->MarkDestroyRequested();
        for (auto& c : so->Components()) c->MarkDestroyRequested();
    });
    destroyObjects_.push_back(o);
}

void World::RequestDestroy(Component* c) {
    if (!c || c->IsDestroyed()) return;
    SceneObject::NoteStructureChange();
    c->MarkDestroyRequested();
    destroyComponents_.push_back(c);
}

void World::CloseHookListHoles() {
    for (auto* list : {&frameHooks_, &afterFrameHooks_, &fixedStepHooks_})
        std::erase(*list, nullptr);
    hookListHoles_ = false;
}

void World::EnterHookLists(Component* c) {
    // Called only before the frame's hook loops, so the lists may be closed up here.
    if (hookListHoles_) CloseHookListHoles();
    // The comparison reads attachOrder through both pointers, which is why null slots must be gone
    // before the search.
    auto before = [](const Component* a, const Component* b) {
        return a->attachOrder < b->attachOrder;
    };
    // Joins all three lists, whichever hooks it has; RunHookList later drops it where lacksHooks
    // says so. A late first run still gets its place by attachment: with orders 3 and 7 listed,
    // order 5 goes between them.
    for (auto* list : {&frameHooks_, &afterFrameHooks_, &fixedStepHooks_})
        list->insert(std::upper_bound(list->begin(), list->end(), c, before), c);
}

void World::RunFirstRuns() {
    // In place: the list may grow while hooks run; inactive ones stay for later.
    for (size_t i = 0; i < pendingFirstRun_.size(); ++i) {
        Component* c = pendingFirstRun_[i];
        if (!c) continue;
        if (c->IsDestroyed() || c->firstRunDone) {
            pendingFirstRun_[i] = nullptr;
            continue;
        }
        if (!c->IsActiveAndEnabled()) continue;
        c->firstRunDone = true;
        pendingFirstRun_[i] = nullptr;
        EnterHookLists(c);
        SafeHook(c, "first run", [&] { c->OnFirstRun(); });
    }
    std::erase(pendingFirstRun_, nullptr);
}

void World::RunFrame() {
    Time::BeginFrame(clock_->Now());
    DrainPosted();
    for (auto& [phase, sys] : systems_)
        if (phase == FrameSystem::Phase::BeginFrame) sys->RunPhase(phase);

    // Waiting components are looked at again only when something was added, enabled or
    // switched on.
    if (firstRunsDue_) {
        // Lowered before the hooks run, so that one which attaches or enables something raises it
        // again for the next frame.
        firstRunsDue_ = false;
        if (!pendingFirstRun_.empty()) RunFirstRuns();
    }

    fixedAccumulator_ += Time::DeltaTime();
    int steps = 0;
    // The small tolerance lets a step run when rounding leaves the sum just short. If the step
    // were 0.02 and 0.05 had accumulated, two steps would run and 0.01 would carry over to the
    // next frame.
    while (fixedAccumulator_ + 1e-7 >= Time::FIXED_DELTA_TIME && steps < 20) {
        fixedAccumulator_ -= Time::FIXED_DELTA_TIME;
        ++steps;
        Time::SetInFixedStep(true);
        RunHookList(fixedStepHooks_, Component::kFixedStepHook, "fixed step",
                    &Component::OnFixedStep);
        Time::SetInFixedStep(false);
    }
    // At the cap the remaining time is thrown away, so a long stall is not chased over the
    // following frames.
    if (steps == 20) fixedAccumulator_ = 0;

    RunHookList(frameHooks_, Component::kFrameHook, "frame", &Component::OnFrame);
    routines_.RunFrameWaits();
    for (auto& [phase, sys] : systems_)
        if (phase == FrameSystem::Phase::AfterRoutines) sys->RunPhase(phase);
    RunHookList(afterFrameHooks_, Component::kAfterFrameHook, "after frame",
                &Component::OnAfterFrame);
    for (auto& [phase, sys] : systems_)
        if (phase == FrameSystem::Phase::Render) sys->RunPhase(phase);
    routines_.RunEndOfFrame();
    for (auto& [phase, sys] : systems_)
        if (phase == FrameSystem::Phase::EndOfFrame) sys->RunPhase(phase);
    FlushDestroyed(true);
    Time::EndFrame();
    clock_->EndFrame();
}

void World::RunHookList(std::vector<Component*>& list, unsigned hookBit, const char* hook,
                        void (Component::*fn)()) {
    // Components added by a hook wait for the next frame (they have not had a first run).
    size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || !c->firstRunDone || !c->IsActiveAndEnabled()) continue;
        SafeHook(c, hook, [&] { (c->*fn)(); });
        // The slot is nulled if the hook had c destroyed, so c is only read while alive.
        if (list[i] == c && (c->lacksHooks & hookBit)) {
            // The bit is tested after the call, and only this list lets go of the component.
            // Nulling keeps the running loop's indexes right.
            list[i] = nullptr;
            hookListHoles_ = true;
        }
    }
}

size_t World::FrameHookCount() const {
    size_t n = 0;
    for (auto* c : frameHooks_) n += c != nullptr;
    return n;
}

// Works in rounds, since hooks can queue more: requests made during a round go to a later one.
// After 8 rounds whatever is still queued stays for another flush. Within a round, single
// components go before whole objects.
void World::FlushDestroyed(bool compact) {
    bool any = false;
    // Destruction hooks may destroy more; loop until settled.
    for (int round = 0; round < 8 && (!destroyObjects_.empty() || !destroyComponents_.empty());
         ++round) {
        any = true;
        std::vector<Component*> comps;
        comps.swap(destroyComponents_);
        // Found through one index per round, not a walk of every component for each one
        // destroyed: a level that drops thousands of components at once stays linear.
        SlotIndex indexes[] = {SlotIndex(components_), SlotIndex(frameHooks_),
                               SlotIndex(afterFrameHooks_), SlotIndex(fixedStepHooks_)};
        std::unordered_set<Component*> gone;
        auto forget = [&](Component* c) {
            for (auto& index : indexes) index.Clear(c);
            hookListHoles_ = true;
            componentHoles_ = true;
            gone.insert(c);
        };
        // Freed only after the first-run list has let go of them, so a component made by a
        // hook at a freed address is never mistaken for a gone one.
        auto dropPending = [&] {
            if (gone.empty()) return;
            std::erase_if(pendingFirstRun_, [&gone](Component* p) { return gone.count(p) > 0; });
            gone.clear();
        };
        std::vector<Component*> toFree;
        for (Component* c : comps) {
            if (!c->Cell()->object) continue;
            routines_.StopAll(c);
            // The flag pairs the hooks: disabled runs only after enabled, and lowering it first
            // keeps a nested flush from running it twice.
            if (c->enabledCalled) {
                c->enabledCalled = false;
                SafeHook(c, "disabled", [&] { c->OnDisabled(); });
            }
            if (c->createdCalled) CallDestroyed(c);
            forget(c);
            toFree.push_back(c);
        }
        dropPending();
        for (Component* c : toFree) {
            auto& storage = c->GetSceneObject()->ComponentStorage();
            for (auto it = storage.begin(); it != storage.end(); ++it)
                if (it->get() == c) {
                    storage.erase(it);
                    break;
                }
        }
        std::vector<SceneObject*> objs;
        objs.swap(destroyObjects_);
        // Hold weak handles: a parent in the same batch may delete a child first.
        std::vector<std::shared_ptr<ObjectCell>> cells;
        for (SceneObject* o : objs) cells.push_back(o->Cell());
        for (auto& cell : cells) {
            // With parent P and child C both queued, releasing P frees C and empties its cell, so
            // C is skipped here.
            if (!cell->object) continue;
            auto* o = static_cast<SceneObject*>(cell->object);
            std::vector<Component*> subtree;
            o->VisitDepthFirst([&](const SceneObject* so) {
                for (auto& c : so->Components()) subtree.push_back(c.get());
            });
            // The disabled hooks of the whole subtree run before its first destroyed hook, while
            // the components are all still allocated.
            for (Component* c : subtree) {
                routines_.StopAll(c);
                if (c->enabledCalled) {
                    c->enabledCalled = false;
                    SafeHook(c, "disabled", [&] { c->OnDisabled(); });
                }
            }
            for (Component* c : subtree) {
                if (c->createdCalled) CallDestroyed(c);
                forget(c);
            }
            dropPending();
            auto owned = o->DetachOwned();
            owned.reset();
        }
    }
    // Holes left by an earlier flush that did not compact are closed here too, through
    // componentHoles_.
    if (compact && (any || componentHoles_)) {
        std::erase(components_, nullptr);
        componentHoles_ = false;
    }
    if (compact && (any || hookListHoles_)) CloseHookListHoles();
}

size_t World::LiveComponentCount() const {
    size_t n = 0;
    for (auto* c : components_) n += c && !c->IsDestroyed() ? 1 : 0;
    return n;
}

}  // namespace engine
