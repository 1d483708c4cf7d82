#include "framework/core/EventManager.h"

#include <atomic>

#include "framework/core/Singleton.h"

std::string ListenerOwner::Text() const {
    switch (kind_) {
        case Kind::Empty:
            return "null";
        case Kind::EngineObject:
            if (!cell_->object) return "destroyed object";
            if (auto* c = dynamic_cast<const engine::Component*>(cell_->object))
                return c->ToString();
            return cell_->object->ToString();
        case Kind::Plain:
            return text_;
    }
    return "null";
}

void EventManager::OnCreated() {
    Singleton::SetInstance(this, instance);
    lists_.clear();
    lists_.reserve(64);
}

void EventManager::OnFrame() {
    Call<Events::Core::Tick>();
}

size_t EventManager::NextTypeIndex() {
    static std::atomic<size_t> next{0};
    return next++;
}

EventManager::TypeList& EventManager::CheckAddNewListenerList(size_t index, const char* typeName) {
    if (index >= lists_.size()) lists_.resize(index + 1);
    auto& slot = lists_[index];
    if (!slot) {
        slot = std::make_unique<TypeList>();
        slot->typeName = typeName;
    }
    return *slot;
}

void EventManager::Add(TypeList& list, Listener l) {
    list.listeners.push_back(std::move(l));
}

void EventManager::RemoveListeners(const ListenerOwner& owner) {
    for (auto& list : lists_) {
        if (!list) continue;
        for (auto& l : list->listeners)
            if (l.owner.Same(owner)) {
                l.removed = true;
                list->dirty = true;
            }
        if (list->depth == 0) Prune(*list);
    }
}

void EventManager::Prune(TypeList& list) {
    // Only between walks: erasing shifts the positions an outer walk is using.
    auto& v = list.listeners;
    for (size_t i = v.size(); i-- > 0;)
        if (v[i].removed || v[i].owner.Gone()) v.erase(v.begin() + static_cast<long>(i));
    list.dirty = false;
}

size_t EventManager::Count(TypeList& list) {
    size_t n = 0;
    for (auto& l : list.listeners) n += (!l.removed && !l.owner.Gone()) ? 1 : 0;
    return n;
}

void EventManager::Dispatch(TypeList& list, const IGameEvent* data) {
    if (engine::Trace::Enabled() && list.typeName != Events::Core::Tick::TypeName)
        engine::Trace::Line(std::string("event ") + list.typeName);
    if (list.depth == 0) Prune(list);
    ++list.depth;
    // Length re-read every step: listeners appended during the walk run in this walk.
    for (size_t i = 0; i < list.listeners.size(); ++i) {
        Listener& l = list.listeners[i];
        // Destroyed during this walk: never called after its destruction.
        if (l.removed || l.owner.Gone()) continue;
        if (!data && l.callbackWithData) {
            engine::Log::Error(std::string("Event ") + list.typeName +
                               " has no additional data but " + l.owner.Text() +
                               " is listening for it");
            continue;
        }
        try {
            if (l.callbackWithData)
                l.callbackWithData(*data);
            else
                l.callbackNoData();
        } catch (const std::exception& e) {
            engine::Log::Exception(std::string(e.what()) + " (in a listener of " + list.typeName +
                                   ", context: " + ToString() + ")");
        } catch (...) {
            engine::Log::Exception(std::string("unknown exception (in a listener of ") +
                                   list.typeName + ", context: " + ToString() + ")");
        }
    }
    --list.depth;
}

void MessageManager::OnCreated() {
    Singleton::SetInstance(this, instance);
    voidListeners.clear();
    boolListeners.clear();
    intListeners.clear();
    sceneObjectListeners.clear();
}

namespace {
template <class Map, class Fn>
void Register(Map& map, const std::string& query, Fn&& fn) {
    if (map.count(query)) {
        engine::Log::Error("There is already a listener for query \"" + query + "\"");
        return;
    }
    map.emplace(query, std::forward<Fn>(fn));
}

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
