/*
 * Reads typed fields out of a JSON object and reports errors with their full place. Optional and
 * Required check presence with Has, then Convert picks a FromJsonValue overload by the type of the
 * target. References are not set while reading: they leave a bind function behind that writes into
 * the caller's Ref later. The caller's fields must therefore stay at the same address until the
 * build has resolved its pending references.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/content/JsonParse.h"
#include "engine/core/ContentError.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"

namespace engine {

// Value conversions from JSON; each throws std::runtime_error with a short reason.
void FromJsonValue(const Json& j, bool& out);
void FromJsonValue(const Json& j, int& out);
void FromJsonValue(const Json& j, int64_t& out);
void FromJsonValue(const Json& j, float& out);
void FromJsonValue(const Json& j, double& out);
void FromJsonValue(const Json& j, std::string& out);
void FromJsonValue(const Json& j, Vec2& out);
void FromJsonValue(const Json& j, Vec3& out);
void FromJsonValue(const Json& j, Color& out);
// Euler angles in degrees, [x, y, z].
void FromJsonValue(const Json& j, Quat& out);
// Fills a local vector and moves it over at the end, so `out` keeps its old contents when an item
// fails.
template <class T>
void FromJsonValue(const Json& j, std::vector<T>& out) {
    if (!j.is_array()) throw std::runtime_error("expected an array");
    std::vector<T> v;
    v.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        T item{};
        try {
            FromJsonValue(j[i], item);
        } catch (const std::exception& e) {
            // Nested arrays stack their positions, counted from 0: a string inside a list of lists
            // gives "item 2: item 0: expected a number, found string".
            throw std::runtime_error("item " + std::to_string(i) + ": " + e.what());
        }
        v.push_back(std::move(item));
    }
    out = std::move(v);
}

// Only a pointer is stored here, so a declaration is enough; Defer, which needs the whole type, is
// defined in the source file.
struct BuildContext;

// Reads one component's (or asset's) fields; errors name file, object and field.
class FieldReader {
public:
    // `fieldPrefix` (a component type) is put before field names in messages.
    FieldReader(const Json& fields, std::string file, std::string objectPath, BuildContext* ctx,
                std::string fieldPrefix = "");

    bool Has(const char* name) const;
    const Json& Raw(const char* name) const;
    const std::string& File() const { return file_; }
    const std::string& ObjectPath() const { return object_; }

    // Leaves `out` untouched when the field is absent.
    template <class T>
    bool Optional(const char* name, T& out) {
        if (!Has(name)) return false;
        Convert(name, out);
        return true;
    }
    template <class T>
    void Required(const char* name, T& out) {
        // Fail does not return, so Convert runs only on a field that is present.
        if (!Has(name)) Fail(name, "missing required field");
        Convert(name, out);
    }
    // Enumerations by name (or by number).
    template <class E>
    bool OptionalEnum(const char* name, E& out,
                      const std::vector<std::pair<std::string, E>>& table) {
        // Absent leaves `out` alone and returns false; present but unknown is an error, not a
        // fallback to the default.
        if (!Has(name)) return false;
        const Json& j = Raw(name);
        if (j.is_number_integer()) {
            // A number must also be listed in the table: with entries 0 and 1, a 2 falls through
            // to the error below.
            for (auto& [n, v] : table)
                if (static_cast<int64_t>(v) == j.get<int64_t>()) {
                    out = v;
                    return true;
                }
        }
        if (j.is_string())
            for (auto& [n, v] : table)
                if (n == j.get<std::string>()) {
                    out = v;
                    return true;
                }
        // Fail is noreturn, which is why no return value follows it.
        Fail(name, "unknown value " + Excerpt(j.dump()));
    }

    // A reference to an object of the same template (or scene), by child path.
    bool OptionalRef(const char* name, Ref<SceneObject>& out);
    void RequiredRef(const char* name, Ref<SceneObject>& out);
    // Looks up the component when the bind function runs, since the target's components may not
    // exist yet. Returning false makes ResolvePending report that the object lacks the component;
    // `out` is then null.
    template <class C>
    bool OptionalRef(const char* name, Ref<C>& out) {
        return RefImpl(name, false, [&out](SceneObject* o) -> bool {
            C* c = o->GetComponent<C>();
            out = c;
            return c != nullptr;
        });
    }
    template <class C>
    void RequiredRef(const char* name, Ref<C>& out) {
        // Differs from the optional form only when the field is missing. A path that leads nowhere
        // is an error in both.
        RefImpl(name, true, [&out](SceneObject* o) -> bool {
            C* c = o->GetComponent<C>();
            out = c;
            return c != nullptr;
        });
    }
    template <class C>
    bool OptionalRefList(const char* name, std::vector<Ref<C>>& out) {
        if (!Has(name)) return false;
        const Json& j = Raw(name);
        if (!j.is_array()) Fail(name, "expected an array of object paths");
        // Sized once, before any slot address is taken, because the bind functions point into this
        // storage. Growing or reassigning the list before they have run would leave them with
        // dangling pointers. An empty array empties the list.
        out.assign(j.size(), Ref<C>());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_string()) Fail(name, "item " + std::to_string(i) + ": expected a path");
            std::string path = j[i].get<std::string>();
            // Captured by value: the variable ends with this pass of the loop, while the element
            // it points to lives on in `out`.
            auto* slot = &out[i];
            Defer(name, path, [slot](SceneObject* o) -> bool {
                // Decided at compile time, so GetComponent is not instantiated for SceneObject,
                // which is the target itself and not a component on it.
                if constexpr (std::is_same_v<C, SceneObject>) {
                    *slot = o;
                    return true;
                } else {
                    C* c = o->GetComponent<C>();
                    *slot = c;
                    return c != nullptr;
                }
            });
        }
        return true;
    }

    [[noreturn]] void Fail(const char* field, const std::string& why) const;

private:
    // Expects the field to be present. This is where a conversion's short reason gains its file,
    // object and field.
    template <class T>
    void Convert(const char* name, T& out) {
        try {
            FromJsonValue(Raw(name), out);
        } catch (const ContentError&) {
            // Already names its place, so it passes unchanged.
            throw;
        } catch (const std::exception& e) {
            Fail(name, e.what());
        }
    }
    // The shared path of the single-reference methods; `bind` receives the found object and
    // returns false when that object does not fit.
    bool RefImpl(const char* name, bool required, std::function<bool(SceneObject*)> bind);
    void Defer(const char* name, const std::string& path, std::function<bool(SceneObject*)> bind);

    // Held by reference: the JSON must outlive the reader.
    const Json& fields_;
    std::string file_, object_;
    // May be null where references make no sense; Defer then fails with a message, and plain
    // fields still work.
    BuildContext* ctx_;
    // Empty for assets and for an object's own fields, which also leaves a field named "type"
    // allowed there.
    std::string prefix_;
};

}  // namespace engine
