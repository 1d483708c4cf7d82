/*
 * Turns JSON values into typed engine values, and turns failures into errors that name the file,
 * object and field. The FromJsonValue overloads check the JSON type and throw a plain reason; the
 * reader's Convert catches that and hands it to Fail, which adds the location. Object references
 * take another path: the reader checks only that the value is a string, then queues a callback in
 * the BuildContext to run once the objects exist.
 */
#include "engine/content/FieldReader.h"

#include <cstdint>
#include <string_view>

#include "engine/content/BuildContext.h"

namespace engine {

namespace {
std::string TypeOf(const Json& j) {
    return j.type_name();
}
// Called ahead of the library's get, so the reason reads like "expected a number, found string"
// instead of the library's own type error.
void Expect(bool ok, const char* what, const Json& j) {
    if (!ok) throw std::runtime_error(std::string("expected ") + what + ", found " + TypeOf(j));
}
float Num(const Json& j) {
    Expect(j.is_number(), "a number", j);
    return j.get<float>();
}
// Writes only the elements present, so slots past j.size() keep what the caller put there; a
// three-number colour keeps its alpha of 1 this way.
void FloatArray(const Json& j, float* out, size_t minN, size_t maxN, const char* what) {
    Expect(j.is_array() && j.size() >= minN && j.size() <= maxN, what, j);
    for (size_t i = 0; i < j.size(); ++i) out[i] = Num(j[i]);
}
}  // namespace

void FromJsonValue(const Json& j, bool& out) {
    Expect(j.is_boolean(), "true or false", j);
    out = j.get<bool>();
}
void FromJsonValue(const Json& j, int& out) {
    Expect(j.is_number_integer(), "an integer", j);
    auto v = j.get<int64_t>();
    // Compared while still 64 bits wide: 3000000000 is refused here, whereas casting first would
    // have changed its value.
    if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("integer out of range");
    out = static_cast<int>(v);
}
void FromJsonValue(const Json& j, int64_t& out) {
    Expect(j.is_number_integer(), "an integer", j);
    out = j.get<int64_t>();
}
void FromJsonValue(const Json& j, float& out) {
    out = Num(j);
}
void FromJsonValue(const Json& j, double& out) {
    Expect(j.is_number(), "a number", j);
    out = j.get<double>();
}
void FromJsonValue(const Json& j, std::string& out) {
    Expect(j.is_string(), "a string", j);
    out = j.get<std::string>();
}
void FromJsonValue(const Json& j, Vec2& out) {
    float v[2];
    FloatArray(j, v, 2, 2, "[x, y]");
    out = {v[0], v[1]};
}
void FromJsonValue(const Json& j, Vec3& out) {
    float v[3];
    FloatArray(j, v, 3, 3, "[x, y, z]");
    out = {v[0], v[1], v[2]};
}
void FromJsonValue(const Json& j, Color& out) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            throw std::runtime_error("expected a colour \"#rrggbb\" or [r, g, b, a]");
        auto hex = [&](size_t i) {
            try {
                return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
            } catch (...) {
                throw std::runtime_error("bad hex colour " + s);
            }
        };
        // The offsets skip the '#': "#ff8000" has pairs at 1, 3 and 5, giving 1, 128/255 (about
        // 0.5) and 0, with alpha 1 because there is no fourth pair.
        out = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return;
    }
    float v[4] = {0, 0, 0, 1};
    FloatArray(j, v, 3, 4, "a colour [r, g, b, a]");
    out = {v[0], v[1], v[2], v[3]};
}
void FromJsonValue(const Json& j, Quat& out) {
    Vec3 e;
    FromJsonValue(j, e);
    out = Quat::Euler(e);
}

// Keeps `fields` by reference, so the JSON must outlive the reader. `ctx` may be null; queuing a
// reference then fails in Defer.
FieldReader::FieldReader(const Json& fields, std::string file, std::string objectPath,
                         BuildContext* ctx, std::string fieldPrefix)
    : fields_(fields),
      file_(std::move(file)),
      object_(std::move(objectPath)),
      ctx_(ctx),
      prefix_(std::move(fieldPrefix)) {}

bool FieldReader::Has(const char* name) const {
    // In a component, "type" is the component's type name, never one of its fields.
    if (!prefix_.empty() && std::string_view(name) == "type")
        Fail(name, "\"type\" names the component; a field needs another name");
    // One lookup: every field of every built object is asked for.
    if (!fields_.is_object()) return false;
    const auto it = fields_.find(name);
    // A null value counts as absent: Optional keeps the default and Required reports the field as
    // missing.
    return it != fields_.end() && !it->is_null();
}

// Call only after Has has said yes: at() throws the library's own exception for a missing key.
const Json& FieldReader::Raw(const char* name) const {
    return fields_.at(name);
}

void FieldReader::Fail(const char* field, const std::string& why) const {
    throw ContentError(file_, object_, prefix_.empty() ? field : prefix_ + "." + field, why);
}

// The callback holds a reference to `out` and runs after this returns, so the Ref must stay at the
// same address until the pending references are bound. True means queued, not bound.
bool FieldReader::OptionalRef(const char* name, Ref<SceneObject>& out) {
    return RefImpl(name, false, [&out](SceneObject* o) {
        out = o;
        return true;
    });
}

void FieldReader::RequiredRef(const char* name, Ref<SceneObject>& out) {
    RefImpl(name, true, [&out](SceneObject* o) {
        out = o;
        return true;
    });
}

bool FieldReader::RefImpl(const char* name, bool required, std::function<bool(SceneObject*)> bind) {
    if (!Has(name)) {
        if (required) Fail(name, "missing required field");
        return false;
    }
    const Json& j = Raw(name);
    if (!j.is_string()) Fail(name, "expected an object path");
    Defer(name, j.get<std::string>(), std::move(bind));
    return true;
}

void FieldReader::Defer(const char* name, const std::string& path,
                        std::function<bool(SceneObject*)> bind) {
    if (!ctx_) Fail(name, "object references are not allowed here");
    ctx_->pending.push_back(
        {object_, prefix_.empty() ? name : prefix_ + "." + name, path, std::move(bind)});
}

}  // namespace engine
