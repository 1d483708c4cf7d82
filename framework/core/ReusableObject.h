#pragma once

#include <memory>

#include "engine/content/Content.h"
#include "engine/core/Component.h"

class ObjectPool;

// Carried by every pooled copy: remembers its template and hears when it is handed out and
// when it goes back to the pool.
class ReusableObject : public engine::Component {
public:
    using TemplatePtr = std::shared_ptr<const engine::Template>;

    // Registers the content type name "ReusableObject".
    static void Register();

    const TemplatePtr& GetTemplate() const { return template_; }
    void SetTemplate(TemplatePtr t) { template_ = std::move(t); }
    // Idle in its pool's list (not handed out).
    bool IsInPool() const { return inPool_; }

    // The copy was handed out.
    virtual void OnStart() {}
    // The copy is being returned.
    virtual void OnRecycle() {}

private:
    friend class ObjectPool;
    TemplatePtr template_;
    bool inPool_ = false;
};
