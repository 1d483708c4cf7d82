/*
 * Keeps the table of named UI handlers and connects authored bindings to it. Reading a binding
 * looks its name up once and stores a pointer to the entry; invoking it walks up from the control
 * to find the component to call. Handlers must therefore be registered before the bindings that
 * name them are read.
 */
#include "engine/ui/UiActions.h"

#include <unordered_map>

#include "engine/content/Content.h"
#include "engine/log/Log.h"

namespace engine {

namespace {
std::unordered_map<std::string, UiActions::Entry>& Table() {
    // Built on first use, so registration works even during static initialization.
    static std::unordered_map<std::string, UiActions::Entry> t;
    return t;
}
}  // namespace

void UiActions::Store(Entry e) {
    std::string key = e.name;
    // Registering a name again overwrites the entry in place, so bindings already pointing at it
    // use the new handler.
    Table()[key] = std::move(e);
}

// The pointer survives later registrations, because unordered_map does not move its elements when
// it grows.
const UiActions::Entry* UiActions::Find(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : &it->second;
}

void UiBinding::Invoke(SceneObject* from, std::optional<bool> value) const {
    if (!entry) return;
    // The search includes `from` itself and stops at the first match, so the handler runs at most
    // once.
    for (SceneObject* o = from; o; o = o->GetParent()) {
        if (Component* c = entry->find(o)) {
            entry->call(c, {arg, value});
            return;
        }
    }
    Log::Error("UI binding " + entry->name + " of " + from->GetPath() +
               " has no such component at or above it");
}

void ReadBindings(FieldReader& r, const char* name, std::vector<UiBinding>& out) {
    if (!r.Has(name)) return;
    const Json& list = r.Raw(name);
    if (!list.is_array()) r.Fail(name, "expected a list of {\"call\": \"Type.Method\"}");
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& b = list[i];
        std::string item = std::string(name) + "[" + std::to_string(i) + "]";
        if (!b.is_object() || !b.contains("call") || !b["call"].is_string())
            r.Fail(item.c_str(), "expected {\"call\": \"Type.Method\"}");
        std::string call = b["call"].get<std::string>();
        const UiActions::Entry* e = UiActions::Find(call);
        if (!e) r.Fail(item.c_str(), "no UI handler named \"" + call + "\"");
        UiBinding binding;
        binding.entry = e;
        if (b.contains("arg")) {
            if (!b["arg"].is_number_integer()) r.Fail(item.c_str(), "arg must be an integer");
            binding.arg = b["arg"].get<int>();
        } else if (e->takesInt) {
            r.Fail(item.c_str(), "\"" + call + "\" needs an integer arg");
        }
        // Appends, so bindings already in `out` stay.
        out.push_back(binding);
    }
}

}  // namespace engine
