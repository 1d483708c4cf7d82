#pragma once

#include "engine/core/Component.h"

// A manager reachable as `T::instance` while it lives: set just before its created hook,
// cleared just after its destroyed hook (or when it is freed without one). A later instance
// replaces an earlier one. Every manager dies with its World, so a new World starts with
// every `instance` empty.
template <class T, class Base = engine::Component>
class SingleInstance : public Base {
public:
    static inline T* instance = nullptr;

    void BeforeCreated() override {
        Base::BeforeCreated();
        self_ = static_cast<T*>(this);
        instance = self_;
    }
    void AfterDestroyed() override {
        Release();
        Base::AfterDestroyed();
    }

protected:
    SingleInstance() = default;
    ~SingleInstance() override { Release(); }

private:
    void Release() {
        if (self_ && instance == self_) instance = nullptr;
        self_ = nullptr;
    }
    T* self_ = nullptr;
};
