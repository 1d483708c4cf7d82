/*
 * Hands out copies of templates and takes them back for reuse, so that a copy need not be built
 * and destroyed for each use. Start schedules InitPool, which loads the listed templates and fills
 * their idle lists in advance. GetObject takes an idle copy or builds one, and Recycle parks it
 * again, at once or after a delay counted down in Update. The ReusableObject component on each
 * copy ties this together: its template selects the list to return to, and its inPool_ flag guards
 * against a double return.
 */
#include "framework/core/ObjectPool.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/log/Log.h"
#include "framework/core/App.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Utils/DSceneObject.h"

using engine::Log;
using engine::SceneObject;

namespace {
std::string TemplateName(const engine::Template& t) {
    if (t.root.is_object() && t.root.contains("name") && t.root["name"].is_string())
        return t.root["name"].get<std::string>();
    return t.resourcePath;
}

// Hooks of pooled copies are game code; one that throws must not leave the pool half-done.
template <class Fn>
void Guarded(SceneObject* o, const char* hook, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Exception(o->GetName() + " " + hook + ": " + e.what());
    }
}
}  // namespace

void ObjectPool::Read(engine::FieldReader& r) {
    // Without the key the current list stays as it is; with it, the whole list is replaced.
    if (!r.Has("pooledTemplates")) return;
    const engine::Json& list = r.Raw("pooledTemplates");
    if (!list.is_array()) r.Fail("pooledTemplates", "expected an array");
    pooledTemplates.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        const engine::Json& item = list[i];
        // Positions count from 0, so an error in the third entry is reported as "item 2".
        std::string at = "item " + std::to_string(i) + ": ";
        if (!item.is_object() || !item.contains("template") || !item["template"].is_string())
            r.Fail("pooledTemplates", at + "needs a \"template\" resource path");
        PooledTemplate record;
        record.path = item["template"].get<std::string>();
        if (item.contains("poolSize")) {
            if (!item["poolSize"].is_number_integer())
                r.Fail("pooledTemplates", at + "\"poolSize\" must be a whole number");
            record.poolSize = item["poolSize"].get<int32_t>();
        }
        pooledTemplates.push_back(std::move(record));
    }
}

std::string ObjectPool::GetStepName() const {
    int status = 0;
    // typeid(*this) gives the derived pool's type, so each subclass gets its own label. The
    // demangled text is allocated with malloc and must be freed; if demangling fails, the raw type
    // name is used.
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(*this).name();
    std::free(demangled);
    std::string dotted;  // "Game::LevelPool" is labelled "Game.LevelPool"
    for (size_t i = 0; i < name.size(); ++i) {
        // In "Game::LevelPool" the match at index 4 writes one dot, and the extra increment skips
        // the second colon.
        if (name.compare(i, 2, "::") == 0) {
            dotted.push_back('.');
            ++i;
        } else {
            dotted.push_back(name[i]);
        }
    }
    return dotted;
}

void ObjectPool::Start() {
    // The containers exist from construction; copies parked before the first run stay.
    engine::Ref<ObjectPool> self(this);
    // The step may run after the pool was destroyed, so it holds a Ref and checks it first.
    auto step = [self] {
        if (self) self->InitPool();
    };
    if (ResourceManager::instance) {
        ResourceManager::instance->AddToLoadingQueue(step, GetStepName());
    } else {
        Log::Error("There is no loading queue; " + GetStepName() + " is prepared at once");
        step();
    }
}

void ObjectPool::InitPool() {
    Init();
    for (auto& record : pooledTemplates) {
        // A record that already has its template is not loaded again. A failed load skips only
        // that record, and the rest are still prepared.
        if (!record.template_ && !record.path.empty()) {
            try {
                record.template_ = engine::Resources::LoadTemplate(record.path);
            } catch (const engine::ContentError& e) {
                Log::Error("Could not load the pooled template \"" + record.path +
                           "\": " + e.Line());
                continue;
            }
        }
        if (record.template_) InitPoolForTemplate(record.template_, record.poolSize);
    }
}

// Points into pooledTemplates, so the result must not be kept across a change of that list, such
// as another Read.
const ObjectPool::PooledTemplate* ObjectPool::GetPooledTemplate(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= pooledTemplates.size()) return nullptr;
    return &pooledTemplates[static_cast<size_t>(index)];
}

void ObjectPool::InitPoolForTemplate(const TemplatePtr& t, int count) {
    if (!t) return;
    pool.try_emplace(t);
    // All copies are taken before any is returned; recycling each one at once would make the next
    // GetObject hand out the same copy. Copies already idle count towards the total: with 2 idle
    // and a count of 5, only 3 are built. Each copy goes through OnStart and OnRecycle here.
    std::vector<engine::Ref<SceneObject>> copies;
    for (int i = 0; i < count; ++i) {
        SceneObject* copy = GetObject(t);
        if (!copy) break;  // the template cannot be pooled; one error is enough
        copies.emplace_back(copy);
    }
    for (auto& copy : copies) Recycle(copy.Get());
}

size_t ObjectPool::IdleCount(const TemplatePtr& t) const {
    auto it = pool.find(t);
    if (it == pool.end()) return 0;
    size_t n = 0;
    // Copies destroyed while idle stay in the list until GetObject reaches them, so only live
    // references are counted.
    for (auto& ref : it->second) n += ref ? 1 : 0;
    return n;
}

SceneObject* ObjectPool::GetObject(const TemplatePtr& t, SceneObject* parent) {
    SceneObject* copy = GetObject(t);
    // The parent is set after OnStart has run, so that hook cannot rely on the requested parent.
    if (copy && parent) copy->SetParent(parent, false);
    return copy;
}

SceneObject* ObjectPool::GetObject(const TemplatePtr& t) {
    if (!t) {
        Log::Error("ObjectPool.GetObject needs a template");
        return nullptr;
    }
    if (auto it = pool.find(t); it != pool.end()) {
        auto& idle = it->second;
        // Copies destroyed while idle are skipped.
        while (!idle.empty()) {
            // Returns join at the back, so the copy idle longest is reused first. It leaves the
            // list before its hook runs, so a GetObject call inside OnStart cannot receive it too.
            engine::Ref<SceneObject> ref = idle.front();
            idle.pop_front();
            auto* reusable = ref ? ref->GetComponent<ReusableObject>() : nullptr;
            if (!reusable) continue;
            // Cleared before OnStart; otherwise a hook that recycles its own copy would be refused
            // as already in the pool.
            reusable->inPool_ = false;
            ref->SetActive(true);
            Guarded(ref.Get(), "OnStart", [&] { reusable->OnStart(); });
            return ref.Get();
        }
    }
    return MakeCopy(t);
}

SceneObject* ObjectPool::MakeCopy(const TemplatePtr& t) {
    SceneObject* copy = nullptr;
    try {
        copy = engine::Instantiate(*t, nullptr, engine::Vec3::Zero(), engine::Quat::Identity());
    } catch (const engine::ContentError& e) {
        Log::Error("Could not build a copy of \"" + TemplateName(*t) + "\": " + e.Line());
        return nullptr;
    }
    copy->SetActive(true);
    auto* reusable = copy->GetComponent<ReusableObject>();
    if (!reusable) {
        Log::Error("Object \"" + TemplateName(*t) + "\" doesn't have a ReusableObject component.");
        // Nobody could ever return it: it is removed instead of staying in the scene.
        Utils::DSceneObject::DestroySafe(copy);
        return nullptr;
    }
    // Set before OnStart, because Recycle finds the idle list through the template and the hook
    // may already return the copy.
    reusable->SetTemplate(t);
    Guarded(copy, "OnStart", [&] { reusable->OnStart(); });
    return copy;
}

void ObjectPool::Recycle(SceneObject* usedObject) {
    engine::Ref<SceneObject> ref(usedObject);
    if (!ref) {
        Log::Warning("Cannot recycle an object that was destroyed");
        return;
    }
    auto* reusable = ref->GetComponent<ReusableObject>();
    if (!reusable) {
        Log::Error("Object \"" + ref->GetName() +
                   "\" doesn't have a ReusableObject component and cannot be recycled.");
        return;
    }
    if (reusable->inPool_) {
        // A second return would put it in the list twice and hand it out to two callers.
        Log::Error("Object \"" + ref->GetName() + "\" is already in the pool");
        return;
    }
    // Parked under the pool's own object before the hook runs. Only the rotation is reset here;
    // other changed state is left to OnRecycle, which runs before the object is deactivated.
    ref->SetParent(Obj(), false);
    ref->SetRotation(engine::Quat::Identity());
    Guarded(ref.Get(), "OnRecycle", [&] { reusable->OnRecycle(); });
    if (!ref) return;  // destroyed by its own hook
    ref->SetActive(false);
    // An object without a template is deactivated and parked but joins no list, so GetObject will
    // not hand it out.
    if (reusable->GetTemplate()) {
        pool[reusable->GetTemplate()].push_back(ref);
        reusable->inPool_ = true;
    }
}

void ObjectPool::Recycle(SceneObject* target, float delay, bool realtime) {
    // Even a delay of zero or less waits for the next Update. A target destroyed in the meantime
    // is dropped there without a message.
    delayedRecycles.push_back({engine::Ref<SceneObject>(target), delay, realtime});
}

void ObjectPool::Update() {
    if (delayedRecycles.empty()) return;
    // Returns may ask for more delayed returns; those join after the ones walked now.
    std::vector<DelayedRecycle> walking;
    walking.swap(delayedRecycles);
    std::vector<DelayedRecycle> waiting;
    for (auto& entry : walking) {
        // With a delay of 0.05 and frames of 0.02 the timer goes 0.03, 0.01, -0.01, so the return
        // happens in the third Update.
        entry.timer -= entry.realtime ? GameTime::UnscaledDeltaTime() : GameTime::DeltaTime();
        if (entry.timer > 0) {
            waiting.push_back(std::move(entry));
        } else if (entry.target) {
            Recycle(entry.target.Get());
        }
    }
    // At this point delayedRecycles holds only what was added during the walk. Those entries have
    // not been charged for this frame and start counting in the next one.
    waiting.insert(waiting.end(), std::make_move_iterator(delayedRecycles.begin()),
                   std::make_move_iterator(delayedRecycles.end()));
    delayedRecycles.swap(waiting);
}
