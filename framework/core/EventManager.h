#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/log/Log.h"
#include "framework/core/Events.h"
#include "framework/core/SingleInstance.h"

// Who registered a listener. A component or scene object owner is dropped once it is
// destroyed; a plain object owner never is; an empty owner is dropped at the first raise.
class ListenerOwner {
public:
    ListenerOwner() = default;
    ListenerOwner(std::nullptr_t) {}
    ListenerOwner(const engine::Object* o) {
        if (o) {
            cell_ = o->Cell();
            ptr_ = o;
            kind_ = Kind::EngineObject;
        }
    }
    // A plain object (not a component or scene object), named for log lines.
    static ListenerOwner Plain(const void* p, std::string text) {
        ListenerOwner o;
        if (p) {
            o.ptr_ = p;
            o.kind_ = Kind::Plain;
            o.text_ = std::move(text);
        }
        return o;
    }
    bool Gone() const {
        switch (kind_) {
            case Kind::Empty:
                return true;
            case Kind::EngineObject:
                return !cell_->object || cell_->destroyRequested;
            case Kind::Plain:
                return false;
        }
        return true;
    }
    bool Same(const ListenerOwner& o) const { return kind_ != Kind::Empty && ptr_ == o.ptr_; }
    std::string Text() const;

private:
    enum class Kind { Empty, EngineObject, Plain };
    Kind kind_ = Kind::Empty;
    std::shared_ptr<engine::ObjectCell> cell_;
    const void* ptr_ = nullptr;
    std::string text_;
};

// The process-wide synchronous event bus: listeners run in registration order.
class EventManager : public SingleInstance<EventManager> {
public:
    void OnCreated() override;
    void OnFrame() override;

    template <class T>
    void AddListener(ListenerOwner owner, std::function<void()> callback) {
        Add(ListFor<T>(), Listener{std::move(owner), std::move(callback), nullptr});
    }
    template <class T>
    void AddListener(ListenerOwner owner, std::function<void(const T&)> callback) {
        Add(ListFor<T>(),
            Listener{std::move(owner), nullptr, [cb = std::move(callback)](const IGameEvent& e) {
                         cb(static_cast<const T&>(e));
                     }});
    }
    void RemoveListeners(const ListenerOwner& owner);

    // Raises T; `data` may be empty. Returns after every listener ran.
    template <class T>
    void Call(const T* data = nullptr) {
        Dispatch(ListFor<T>(), data);
    }
    template <class T>
    void Call(const T& data) {
        Dispatch(ListFor<T>(), &data);
    }

    // Number of live listeners of T (tests, tools).
    template <class T>
    size_t ListenerCount() {
        return Count(ListFor<T>());
    }

private:
    struct Listener {
        ListenerOwner owner;
        std::function<void()> callbackNoData;
        std::function<void(const IGameEvent&)> callbackWithData;
        bool removed = false;
    };
    struct TypeList {
        const char* typeName;
        // Never reallocated during a walk: listeners added while the type is being raised
        // wait in `added` (stable references) and are walked after these.
        std::vector<Listener> listeners;
        std::deque<Listener> added;
        int depth = 0;
        bool dirty = false;  // some listener is gone or removed
    };

    template <class T>
    TypeList& ListFor() {
        static const size_t index = NextTypeIndex();
        return CheckAddNewListenerList(index, T::TypeName);
    }
    static size_t NextTypeIndex();
    TypeList& CheckAddNewListenerList(size_t index, const char* typeName);
    void Add(TypeList& list, Listener l);
    void Dispatch(TypeList& list, const IGameEvent* data);
    void Invoke(TypeList& list, Listener& l, const IGameEvent* data);
    void Walk(TypeList& list, const IGameEvent* data);
    void Prune(TypeList& list);
    size_t Count(TypeList& list);

    std::vector<std::unique_ptr<TypeList>> lists_;
};

// Named queries answered by one registrant each.
class MessageManager : public SingleInstance<MessageManager> {
public:
    void OnCreated() override;

    // The listener's kind follows from its result type: none, bool, integer, scene object.
    template <class F>
    void Listen(const std::string& query, F&& listener) {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>)
            ListenVoid(query, std::forward<F>(listener));
        else if constexpr (std::is_same_v<R, bool>)
            ListenBool(query, std::forward<F>(listener));
        else if constexpr (std::is_integral_v<R>)
            ListenInt(query, std::forward<F>(listener));
        else
            ListenSceneObject(query, std::forward<F>(listener));
    }
    void ListenVoid(const std::string& query, std::function<void()> listener);
    void ListenBool(const std::string& query, std::function<bool()> listener);
    void ListenInt(const std::string& query, std::function<int32_t()> listener);
    void ListenSceneObject(const std::string& query,
                           std::function<engine::SceneObject*()> listener);

    void AskVoid(const std::string& query);
    bool AskBool(const std::string& query);
    int32_t AskInt(const std::string& query);
    engine::SceneObject* AskSceneObject(const std::string& query);

private:
    std::unordered_map<std::string, std::function<void()>> voidListeners;
    std::unordered_map<std::string, std::function<bool()>> boolListeners;
    std::unordered_map<std::string, std::function<int32_t()>> intListeners;
    std::unordered_map<std::string, std::function<engine::SceneObject*()>> sceneObjectListeners;
};
