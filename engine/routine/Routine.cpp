/*
 * Runs coroutines for the frame loop. Start takes the coroutine frame out of its Routine, gives
 * its promise a shared RoutineWait and resumes it at once; each awaiter then records in that wait
 * what to wait for and which frame to resume. RunFrameWaits and RunEndOfFrame read the wait and
 * resume what is due. Stopping marks an entry dead, and Compact erases dead entries once no
 * routine is executing, because routines may start or stop others while the entry list is being
 * walked.
 */
#include "engine/routine/Routine.h"

#include <algorithm>
#include <vector>

#include "engine/core/Component.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {

int64_t routine_detail::CurrentFrame() {
    return Time::FrameCount();
}

// The deadline is taken from the same clock that Due later compares it with: Seconds(0.5) awaited
// at game time 10.0 sets `until` to 10.5.
void routine_detail::TimedAwait::await_suspend(Routine::Handle h) const {
    auto& w = *h.promise().wait;
    w.kind = kind;
    w.leaf = h;
    w.setFrame = CurrentFrame();
    double now = kind == RoutineWait::Kind::RealSeconds ? Time::RealTimeSinceStartup()
                                                        : Time::TimeSinceStart();
    w.until = now + seconds;
}

// Called while the exception is being handled, so the bare throw raises it again to learn its
// type. Final suspension still follows and finds no continuation.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Exception(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Exception("Routine failed with an unknown exception");
    }
    // Ends the whole routine chain; the awaiting routine is not resumed.
    continuation = {};
    if (wait) wait->finished = true;
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

struct RoutineScheduler::Impl {
    struct Entry {
        RoutineHandle id;
        std::shared_ptr<ObjectCell> ownerCell;
        const Component* owner;
        // Outermost frame, owned by this entry. The frame to resume may be a nested child and is
        // found in wait->leaf.
        Routine::Handle top;
        std::shared_ptr<RoutineWait> wait;
        bool dead = false;
        bool stopLater = false;
    };
    std::vector<Entry> entries;
    RoutineHandle nextId = 1;
    // Ids being resumed, innermost last; it nests when a running routine starts another.
    std::vector<RoutineHandle> runningStack;

    bool IsOnStack(RoutineHandle id) const {
        return std::find(runningStack.begin(), runningStack.end(), id) != runningStack.end();
    }

    void Kill(Entry& e) {
        if (e.dead) return;
        e.dead = true;
        if (IsOnStack(e.id)) {
            e.stopLater = true;  // its frame is executing; destroyed once it suspends
            return;
        }
        if (e.top) e.top.destroy();
        e.top = {};
    }

    // Resumes one entry; returns after it suspended or finished.
    void Resume(Entry& e) {
        // Copied first, because `e` may dangle once the routine has run.
        RoutineHandle id = e.id;
        // Before the first resume no awaiter has set a leaf, so the top frame is used.
        auto leaf = e.wait->leaf ? e.wait->leaf : std::coroutine_handle<>(e.top);
        e.wait->kind = RoutineWait::Kind::None;
        runningStack.push_back(id);
        leaf.resume();
        runningStack.pop_back();
        // `e` may have moved: entries can grow while the routine ran.
        Entry* cur = Find(id);
        if (!cur) return;
        // The whole chain is suspended here, so destroying its top frame is allowed, which it was
        // not in Kill.
        if (cur->wait->finished || cur->stopLater) {
            cur->dead = true;
            if (cur->top) cur->top.destroy();
            cur->top = {};
        }
    }

    Entry* Find(RoutineHandle id) {
        for (auto& e : entries)
            if (e.id == id) return &e;
        return nullptr;
    }

    // A routine started without an owner has no cell and counts as gone: it runs up to its first
    // suspension, and a later pass kills it.
    bool OwnerGone(const Entry& e) const {
        return !e.ownerCell || !e.ownerCell->object || e.ownerCell->destroyRequested;
    }

    // A wait begun in frame 7 is due in frame 8 at the earliest, even for zero seconds. The 1e-9
    // absorbs rounding in the clock sums. EndOfFrame falls to the default, which leaves it to
    // RunEndOfFrame.
    bool Due(const RoutineWait& w, int64_t frame) const {
        using K = RoutineWait::Kind;
        if (w.finished) return false;
        switch (w.kind) {
            case K::NextFrame:
                return frame > w.setFrame;
            case K::GameSeconds:
                return frame > w.setFrame && Time::TimeSinceStart() + 1e-9 >= w.until;
            case K::RealSeconds:
                return frame > w.setFrame && Time::RealTimeSinceStartup() + 1e-9 >= w.until;
            case K::Until:
                return frame > w.setFrame && w.predicate && w.predicate();
            default:
                return false;
        }
    }

    void Compact() {
        std::erase_if(entries, [](const Entry& e) { return e.dead; });
    }
};

RoutineScheduler::RoutineScheduler() : impl_(std::make_unique<Impl>()) {
    impl_->entries.reserve(256);
}

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    if (!routine.Valid()) return 0;
    // Without Release the parameter's destructor would destroy the frame on return.
    auto h = routine.Release();
    auto wait = std::make_shared<RoutineWait>();
    // Must precede Resume, since the awaiters write through this pointer.
    h.promise().wait = wait;
    RoutineHandle id = impl_->nextId++;
    impl_->entries.push_back({id, owner ? owner->Cell() : nullptr, owner, h, wait, false});
    impl_->Resume(impl_->entries.back());
    if (impl_->runningStack.empty()) impl_->Compact();
    return id;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (auto* e = impl_->Find(handle)) impl_->Kill(*e);
}

void RoutineScheduler::StopAll(const Component* owner) {
    for (auto& e : impl_->entries)
        if (e.owner == owner) impl_->Kill(e);
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    for (auto& e : impl_->entries)
        if (e.id == handle) return !e.dead;
    return false;
}

void RoutineScheduler::RunFrameWaits() {
    int64_t frame = Time::FrameCount();
    // Routines started during the pass lie beyond n; Start has already run them to their first
    // suspension.
    size_t n = impl_->entries.size();
    for (size_t i = 0; i < n && i < impl_->entries.size(); ++i) {
        auto& e = impl_->entries[i];
        if (e.dead) continue;
        if (impl_->OwnerGone(e)) {
            impl_->Kill(e);
            continue;
        }
        if (impl_->Due(*e.wait, frame)) impl_->Resume(e);
    }
    if (impl_->runningStack.empty()) impl_->Compact();
}

void RoutineScheduler::RunEndOfFrame() {
    size_t n = impl_->entries.size();
    for (size_t i = 0; i < n && i < impl_->entries.size(); ++i) {
        auto& e = impl_->entries[i];
        // No frame check here, so a wait begun in this frame ends in it. One that waits for the
        // end of frame again is not revisited in this pass.
        if (e.dead || e.wait->kind != RoutineWait::Kind::EndOfFrame) continue;
        if (impl_->OwnerGone(e)) {
            impl_->Kill(e);
            continue;
        }
        impl_->Resume(e);
    }
    if (impl_->runningStack.empty()) impl_->Compact();
}

size_t RoutineScheduler::Count() const {
    size_t n = 0;
    for (auto& e : impl_->entries) n += e.dead ? 0 : 1;
    return n;
}

void RoutineScheduler::Clear() {
    for (auto& e : impl_->entries) impl_->Kill(e);
    if (impl_->runningStack.empty()) impl_->Compact();
}

}  // namespace engine
