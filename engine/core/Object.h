#pragma once

#include <memory>
#include <string>
#include <typeinfo>

namespace engine {

class Object;

// Shared between an object and every weak handle to it; outlives the object.
struct ObjectCell {
    Object* object = nullptr;
    bool destroyRequested = false;
};

// Base of everything the engine can destroy: scene objects and components.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // True once destruction was asked for (it completes at the end of the frame).
    bool IsDestroyed() const { return cell_->destroyRequested; }
    // Short class name for logs, e.g. "GameManager".
    virtual std::string TypeName() const;
    // Text form used in log lines: "name (TypeName)".
    std::string ToString() const;

    const std::shared_ptr<ObjectCell>& Cell() const { return cell_; }
    // Frame loop only: the object counts as gone from now on.
    void MarkDestroyRequested() { cell_->destroyRequested = true; }

private:
    std::shared_ptr<ObjectCell> cell_;
    std::string name_;
};

// Demangled, namespace-free class name of a dynamic type.
std::string ShortTypeName(const std::type_info& info);

// Weak handle: empty once the object is destroyed (or destruction was asked for).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object) {
        if (object) cell_ = static_cast<const Object*>(object)->Cell();
    }
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return Alive() ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Alive(); }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    void Reset() {
        cell_.reset();
        ptr_ = nullptr;
    }
    // The handle pointed at something once, even if it is gone now.
    bool WasSet() const { return cell_ != nullptr; }

private:
    bool Alive() const { return cell_ && cell_->object && !cell_->destroyRequested; }
    std::shared_ptr<ObjectCell> cell_;
    T* ptr_ = nullptr;
};

}  // namespace engine
