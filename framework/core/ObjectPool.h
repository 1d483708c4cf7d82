#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/Component.h"
#include "framework/core/ReusableObject.h"

// A store of ready copies of object templates. A concrete pool names the templates and how
// many copies of each to prepare at boot; later requests take an idle copy instead of
// building one.
class ObjectPool : public engine::Component {
public:
    using TemplatePtr = std::shared_ptr<const engine::Template>;

    struct PooledTemplate {
        std::string path;       // resource path, loaded at preparation when `template_` is empty
        TemplatePtr template_;  // the object template
        int32_t poolSize = 0;   // copies to prepare
    };

    struct DelayedRecycle {
        engine::Ref<engine::SceneObject> target;
        float timer = 0;
        bool realtime = false;
    };

    // "pooledTemplates": [{"template": "<resource path>", "poolSize": n}, ...]
    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override { Start(); }
    void OnFrame() override { Update(); }

    virtual void Start();
    virtual void Update();
    virtual void Init() = 0;

    // A copy made a child of `parent`, local placement kept; nullptr when none can be had.
    engine::SceneObject* GetObject(const TemplatePtr& t, engine::SceneObject* parent);
    // Returns a handed-out copy to the pool now.
    void Recycle(engine::SceneObject* usedObject);
    // Returns it after `delay` seconds of game time, or of unscaled time with `realtime`.
    void Recycle(engine::SceneObject* target, float delay, bool realtime);

    std::vector<PooledTemplate> pooledTemplates;

    // Idle copies of a template (tests, tools).
    size_t IdleCount(const TemplatePtr& t) const;
    bool HasList(const TemplatePtr& t) const { return pool.count(t) > 0; }
    size_t PendingDelayedRecycles() const { return delayedRecycles.size(); }

protected:
    // Hands out a copy: an idle one first, else a new one. nullptr when the template lacks a
    // ReusableObject.
    engine::SceneObject* GetObject(const TemplatePtr& t);
    // nullptr when `index` is outside pooledTemplates.
    const PooledTemplate* GetPooledTemplate(int index) const;
    // Afterwards at least `count` idle copies of `t` wait in the pool.
    void InitPoolForTemplate(const TemplatePtr& t, int count);
    // The loading-queue step: Init, then every record of pooledTemplates in order.
    void InitPool();
    // Label of the preparation step: the concrete class's full name ("LevelPool").
    virtual std::string GetStepName() const;

    std::unordered_map<TemplatePtr, std::deque<engine::Ref<engine::SceneObject>>> pool;
    std::vector<DelayedRecycle> delayedRecycles;

private:
    engine::SceneObject* MakeCopy(const TemplatePtr& t);
};
