/*
 * Delivers events to their listeners before the raising call returns, and answers named queries.
 * Each event type has one TypeList, found by an index. Dispatch walks it while Add parks newcomers
 * in `added` and RemoveListeners merely marks entries; Prune merges and erases once no walk of
 * that type is running. MessageManager is separate: it keeps one map per result type, and the
 * first answer registered for a name stays.
 */
#include "framework/core/EventManager.h"

#include <atomic>

std::string ListenerOwner::Text() const {
    switch (kind_) {
        case Kind::Empty:
            return "null";
        case Kind::EngineObject:
            // The cell is shared and outlives the object, so its pointer has to be tested before
            // the cast below uses it.
            if (!cell_->object) return "destroyed object";
            if (auto* c = dynamic_cast<const engine::Component*>(cell_->object))
                return c->ToString();
            return cell_->object->ToString();
        case Kind::Plain:
            return text_;
    }
    return "null";
}

// Type indices live in function statics and survive this clear, so an event type used before gets
// the same slot in the emptied list.
void EventManager::OnCreated() {
    lists_.clear();
    lists_.reserve(64);
}

void EventManager::OnFrame() {
    Call<Events::Core::Tick>();
}

// Gives 0 to the first event type used, 1 to the next, and so on. The counter is atomic so that
// two types first used on different threads can't get the same index.
size_t EventManager::NextTypeIndex() {
    static std::atomic<size_t> next{0};
    return next++;
}

EventManager::TypeList& EventManager::CheckAddNewListenerList(size_t index, const char* typeName) {
    // Index 5 with three slots grows the list to six and leaves slots 3 and 4 null. Growing moves
    // the pointers but not the TypeLists, so a reference held by a running Dispatch stays good.
    if (index >= lists_.size()) lists_.resize(index + 1);
    auto& slot = lists_[index];
    if (!slot) {
        slot = std::make_unique<TypeList>();
        slot->typeName = typeName;
    }
    return *slot;
}

void EventManager::Add(TypeList& list, Listener l) {
    if (list.depth > 0) {
        list.added.push_back(std::move(l));
        return;
    }
    // Owners gone without removing their listeners are dropped before the list would grow:
    // an event raised rarely must not keep one listener of every owner ever made.
    if (list.listeners.size() == list.listeners.capacity()) Prune(list);
    list.listeners.push_back(std::move(l));
}

// Goes through every event type. During a walk entries are just marked, since the callback asking
// for the removal may be one of them.
void EventManager::RemoveListeners(const ListenerOwner& owner) {
    for (auto& list : lists_) {
        // A slot is null when its index was given out but its list was not made in this manager.
        if (!list) continue;
        for (auto& l : list->listeners)
            if (l.owner.Same(owner)) l.removed = list->dirty = true;
        for (auto& l : list->added)
            if (l.owner.Same(owner)) l.removed = list->dirty = true;
        if (list->depth == 0) Prune(*list);
    }
}

void EventManager::Prune(TypeList& list) {
    // Only between walks: erasing shifts the positions an outer walk is using.
    for (auto& l : list.added) list.listeners.push_back(std::move(l));
    // The parked listeners went in behind the older ones, which keeps registration order; those
    // already marked are erased right after.
    list.added.clear();
    std::erase_if(list.listeners, [](const Listener& l) { return l.removed || l.owner.Gone(); });
    list.dirty = false;
}

// Counts without pruning, so it can be called during a walk, and includes the parked listeners.
size_t EventManager::Count(TypeList& list) {
    size_t n = 0;
    for (auto& l : list.listeners) n += (!l.removed && !l.owner.Gone()) ? 1 : 0;
    for (auto& l : list.added) n += (!l.removed && !l.owner.Gone()) ? 1 : 0;
    return n;
}

[[gnu::always_inline]] inline void EventManager::Invoke(TypeList& list, Listener& l,
                                                        const IGameEvent* data) {
    // A listener without a data parameter runs whether or not there is data; one that takes data
    // is skipped with an error when there is none.
    if (!data && l.callbackWithData) {
        engine::Log::Error(std::string("Event ") + list.typeName + " has no additional data but " +
                           l.owner.Text() + " is listening for it");
        return;
    }
    // An exception ends just the listener that threw it; the walk goes on with the next.
    try {
        if (l.callbackWithData)
            l.callbackWithData(*data);
        else
            l.callbackNoData();
    } catch (const std::exception& e) {
        engine::Log::Exception(std::string(e.what()) + " (in a listener of " + list.typeName +
                               ", context: " + ToString() + ")");
    } catch (...) {
        engine::Log::Exception(std::string("unknown exception (in a listener of ") + list.typeName +
                               ", context: " + ToString() + ")");
    }
}

void EventManager::Dispatch(TypeList& list, const IGameEvent* data) {
    // Tick is raised every frame and would flood the trace. The pointers are compared, not the
    // text, as both come from the same TypeName.
    if (engine::Trace::Enabled() && list.typeName != Events::Core::Tick::TypeName)
        engine::Trace::Line(std::string("event ") + list.typeName);
    ++list.depth;
    // `listeners` does not change while any walk of this type runs; later additions are
    // re-read from `added` at every step, so they run in this walk too. Gone owners are
    // skipped and erased after the walk, so a listener destroyed during this walk is never
    // called after its destruction.
    Listener* v = list.listeners.data();
    const size_t n = list.listeners.size();
    for (size_t i = 0; i < n; ++i) {
        Listener& l = v[i];
        if (l.removed || l.owner.Gone()) {
            list.dirty = true;
            continue;
        }
        Invoke(list, l, data);
    }
    for (size_t i = 0; i < list.added.size(); ++i) {
        Listener& l = list.added[i];
        if (l.removed || l.owner.Gone()) {
            list.dirty = true;
            continue;
        }
        Invoke(list, l, data);
    }
    // Nested raises of one type take depth from 1 to 2 and back to 1, so the inner walk leaves the
    // list alone and the outermost one prunes it.
    if (--list.depth == 0 && (list.dirty || !list.added.empty())) Prune(list);
}

void MessageManager::OnCreated() {
    voidListeners.clear();
    boolListeners.clear();
    intListeners.clear();
    sceneObjectListeners.clear();
}

namespace {
// A second listener for the same query is logged and dropped. Single queries can't be withdrawn,
// so whatever a callable captures must live as long as its entry.
template <class Map, class Fn>
void Register(Map& map, const std::string& query, Fn&& fn) {
    if (map.count(query)) {
        engine::Log::Error("There is already a listener for query \"" + query + "\"");
        return;
    }
    map.emplace(query, std::forward<Fn>(fn));
}

// Exceptions are not caught here, unlike in Invoke: they reach whoever asked.
template <class Map, class R>
R Ask(Map& map, const std::string& query, const char* kind, R neutral) {
    auto it = map.find(query);
    if (it == map.end()) {
        engine::Log::Error(std::string("No listeners for ") + kind + " query \"" + query + "\"");
        return neutral;
    }
    return it->second();
}
}  // namespace

void MessageManager::ListenVoid(const std::string& q, std::function<void()> l) {
    Register(voidListeners, q, std::move(l));
}
void MessageManager::ListenBool(const std::string& q, std::function<bool()> l) {
    Register(boolListeners, q, std::move(l));
}
void MessageManager::ListenInt(const std::string& q, std::function<int32_t()> l) {
    Register(intListeners, q, std::move(l));
}
void MessageManager::ListenSceneObject(const std::string& q,
                                       std::function<engine::SceneObject*()> l) {
    Register(sceneObjectListeners, q, std::move(l));
}

// Written out rather than sent through Ask, which needs a value to return when nobody answers.
void MessageManager::AskVoid(const std::string& q) {
    auto it = voidListeners.find(q);
    if (it == voidListeners.end()) {
        engine::Log::Error("No listeners for void query \"" + q + "\"");
        return;
    }
    it->second();
}
bool MessageManager::AskBool(const std::string& q) {
    return Ask(boolListeners, q, "bool", false);
}
int32_t MessageManager::AskInt(const std::string& q) {
    return Ask(intListeners, q, "int", 0);
}
engine::SceneObject* MessageManager::AskSceneObject(const std::string& q) {
    return Ask(sceneObjectListeners, q, "SceneObject", static_cast<engine::SceneObject*>(nullptr));
}
