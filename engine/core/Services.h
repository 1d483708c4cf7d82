#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// State that lives as long as one World: the clock, input, template caches, pending scene
// loads, the tween pool, the phone-service stand-ins and the like. One instance per type,
// made on first use and destroyed with the World in reverse order of creation, so a World
// going away takes all of it along and the next one starts clean.
class ServiceTable {
public:
    ServiceTable() = default;
    ServiceTable(const ServiceTable&) = delete;
    ServiceTable& operator=(const ServiceTable&) = delete;
    ~ServiceTable() { Clear(); }

    template <class T>
    T& Get() {
        return GetAt<T>(IndexOf<T>());
    }
    // The service in slot `index` (from NewIndex), for several services of one type.
    template <class T>
    T& GetAt(size_t index) {
        if (index < slots_.size() && slots_[index]) return *static_cast<T*>(slots_[index]);
        return Make<T>(index);
    }
    static size_t NewIndex();
    // Destroys every service, the newest first. A service that a destructor asks for again
    // is made anew and destroyed in the same pass.
    void Clear();

private:
    struct Holder {
        virtual ~Holder() = default;
        size_t index = 0;
    };
    template <class T>
    struct Typed : Holder {
        T value;
    };

    template <class T>
    static size_t IndexOf() {
        static const size_t index = NewIndex();
        return index;
    }
    template <class T>
    T& Make(size_t i) {
        auto holder = std::make_unique<Typed<T>>();
        holder->index = i;
        T& value = holder->value;
        if (slots_.size() <= i) slots_.resize(i + 1, nullptr);
        slots_[i] = &value;
        order_.push_back(std::move(holder));
        return value;
    }

    std::vector<void*> slots_;                    // by type index
    std::vector<std::unique_ptr<Holder>> order_;  // creation order
};

// The services of the current World (made when there is none yet).
ServiceTable& WorldServices();

// A static whose value belongs to the current World: it reads and writes that World's copy,
// so each new World starts from a default-made value. For hooks and settings that a run
// installs (`X::hook = ...; if (X::hook) X::hook();`).
template <class T>
class PerWorld {
public:
    PerWorld() : index_(ServiceTable::NewIndex()) {}
    PerWorld(const PerWorld&) = delete;
    PerWorld& operator=(const PerWorld&) = delete;

    T& Get() const { return WorldServices().GetAt<T>(index_); }
    T* operator->() const { return &Get(); }
    template <class U>
    PerWorld& operator=(U&& value) {
        Get() = std::forward<U>(value);
        return *this;
    }
    template <class... A>
    decltype(auto) operator()(A&&... args) const {
        return Get()(std::forward<A>(args)...);
    }
    explicit operator bool() const { return static_cast<bool>(Get()); }

private:
    size_t index_;
};

}  // namespace engine
