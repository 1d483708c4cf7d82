#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// Handlers that content binds to buttons and toggles by name: "WinMenu.OnNextPressed".
// A component type registers the methods it offers; a binding finds the nearest object at or
// above the button that carries that component and calls the method there.
class UiActions {
public:
    struct Args {
        std::optional<int> intArg;    // authored with the binding ("arg": 3)
        std::optional<bool> boolArg;  // a toggle's new value
    };
    struct Entry {
        std::string name;  // "Type.Method"
        std::function<Component*(SceneObject*)> find;
        std::function<void(Component*, const Args&)> call;
        bool takesInt = false;
    };

    template <class T>
    static void Register(const std::string& type, const std::string& method, void (T::*fn)()) {
        Add<T>(type, method, false, [fn](T* t, const Args&) { (t->*fn)(); });
    }
    template <class T>
    static void Register(const std::string& type, const std::string& method, void (T::*fn)(int)) {
        Add<T>(type, method, true, [fn](T* t, const Args& a) { (t->*fn)(a.intArg.value_or(0)); });
    }
    template <class T>
    static void Register(const std::string& type, const std::string& method, void (T::*fn)(bool)) {
        Add<T>(type, method, false,
               [fn](T* t, const Args& a) { (t->*fn)(a.boolArg.value_or(false)); });
    }

    // Null when nothing is registered under "Type.Method".
    static const Entry* Find(const std::string& name);

private:
    template <class T>
    static void Add(const std::string& type, const std::string& method, bool takesInt,
                    std::function<void(T*, const Args&)> fn) {
        Entry e;
        e.name = type + "." + method;
        e.takesInt = takesInt;
        e.find = [](SceneObject* o) -> Component* { return o->GetComponent<T>(); };
        e.call = [fn = std::move(fn)](Component* c, const Args& a) { fn(static_cast<T*>(c), a); };
        Store(std::move(e));
    }
    static void Store(Entry e);
};

// One authored binding of a button or toggle.
struct UiBinding {
    const UiActions::Entry* entry = nullptr;
    std::optional<int> arg;
    // Calls the handler on the nearest object at or above `from`; logs when there is none.
    void Invoke(SceneObject* from, std::optional<bool> value = std::nullopt) const;
};

// Reads a list of bindings [{"call": "Type.Method", "arg": 2}, ...] from field `name`.
void ReadBindings(FieldReader& r, const char* name, std::vector<UiBinding>& out);

}  // namespace engine
