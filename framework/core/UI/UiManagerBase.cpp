/*
 * Shows and hides the elements below one UI root and keeps the shown ones in `stack`, which the
 * back button walks from the end. OnFirstRun subscribes to the core events; the Init event then
 * finds the root, hides its direct children and empties the stack, and until it has run, lookups
 * find nothing. Lookups by object name or class name resolve to a pointer and end in the pointer
 * forms of Show and Hide, where the hooks and stack changes happen. Operations registered with
 * AddMethod are reached by name through Invoke, their arguments boxed in std::any and checked at
 * call time.
 */
#include "framework/core/UI/UiManagerBase.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiScreen.h"
#include "engine/ui/UiTree.h"
#include "framework/core/EventManager.h"
#include "framework/core/UI/LayoutWidgets.h"

void UiManagerBase::OnFirstRun() {
    engine::UiInput::Install();
    CheckMain();
    EventManager::instance->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    EventManager::instance->AddListener<Events::Core::End>(this, [this] { OnEnd(); });
    Init();
}

// A manager with a parent object is no candidate. The first candidate keeps the place while it
// lives; since `main` is empty after that manager is destroyed, one from a later scene can claim
// it.
void UiManagerBase::CheckMain() {
    if (Obj()->GetParent()) return;
    if (main && main.Get() != this) {
        engine::Log::Error("Two UI managers qualify for main");
        return;
    }
    main = this;
}

void UiManagerBase::OnInit() {
    StopAllRoutines();
    // Cleared before the search, so a failed lookup leaves no root from an earlier run behind and
    // the check below catches it.
    canvas.Reset();
    if (engine::SceneObject* c = Obj()->FindOrNull("Canvas"))
        canvas = c->GetComponent<engine::UiRoot>();
    if (!canvas) {
        engine::Log::Error(ToString() + " has no child \"Canvas\" with a UI root");
        stack.clear();
        return;
    }
    if (canvas->scaleWithScreenSize) {
        canvas->referenceResolution = {576, 1280};
        canvas->matchWidthOrHeight = 1.0f;
    }
    AdjustSafeAreaElements();
    // Hides through opacity alone: no OnHide hook runs here. The stack is emptied to match, as
    // nothing counts as shown afterwards.
    HideEverything(canvas.Get());
    stack.clear();
    InitDragThreshold();
}

// Runs just the hooks, in the order the elements were shown. Opacity and the stack stay as they
// are until the next OnInit resets them.
void UiManagerBase::OnEnd() {
    // A copy: a hide hook may show or hide other elements.
    for (UiElement* e : StackSnapshot()) e->OnHide();
}

void UiManagerBase::AdjustSafeAreaElements() {
    // The flag outlives OnInit, so later Init events don't adjust the same elements again. It is
    // set only once a root exists.
    if (safeAreaElementsAdjusted || !canvas) return;
    safeAreaElementsAdjusted = true;
    for (auto* s : canvas->Obj()->GetComponentsInChildren<SafeAreaUiElement>(true)) s->Adjust();
}

// Looks at direct children of the root; a UiElement nested deeper is not touched by itself.
void UiManagerBase::HideEverything(engine::UiRoot* root) {
    if (!root) return;
    engine::SceneObject* o = root->Obj();
    for (size_t i = 0; i < o->ChildCount(); ++i)
        if (auto* e = o->GetChild(i)->GetComponent<UiElement>()) Ui::MakeInvisible(e->Group());
}

void UiManagerBase::InitDragThreshold() {
    // Zero means not read yet. The input system's own threshold is remembered once, because later
    // calls would otherwise scale a value that was already scaled: with 10 at 320 dpi each call
    // gives 20, not 20 and then 40.
    if (defaultPixelDragThreshold == 0)
        defaultPixelDragThreshold = engine::UiInput::DragThreshold();
    int d = defaultPixelDragThreshold;
    double scaled = static_cast<double>(engine::UiScreen::Dpi()) * d / 160.0;
    // The threshold grows on dense screens but never drops below the default: 10 at 120 dpi gives
    // 7.5, cut to 7, and 10 is kept.
    engine::UiInput::SetDragThreshold(std::max(d, static_cast<int>(std::trunc(scaled))));
}

// An element already in the stack keeps its place. Showing A, B and A again leaves A, B, so B is
// still asked first about the back button.
void UiManagerBase::PushToStack(UiElement* element) {
    for (auto& r : stack)
        if (r.Get() == element) return;
    stack.emplace_back(element);
}

// Compares addresses without dereferencing `element`, so Hide can pass one that its hook has
// destroyed. Entries of other destroyed elements go at the same time.
void UiManagerBase::RemoveFromStack(UiElement* element) {
    std::erase_if(stack,
                  [element](const engine::Ref<UiElement>& r) { return !r || r.Get() == element; });
}

std::vector<UiElement*> UiManagerBase::StackSnapshot() const {
    std::vector<UiElement*> out;
    for (auto& r : stack)
        if (r) out.push_back(r.Get());
    return out;
}

UiElement* UiManagerBase::FindByName(const std::string& objectName) const {
    engine::SceneObject* o = canvas ? canvas->Obj()->FindOrNull(objectName) : nullptr;
    if (!o) {
        engine::Log::Error("UI object \"" + objectName + "\" not found");
        return nullptr;
    }
    auto* e = o->GetComponent<UiElement>();
    if (!e) engine::Log::Error("UI object \"" + objectName + "\" is not a UiElement");
    return e;
}

UiElement* UiManagerBase::Show(const std::string& objectName, bool fade, bool animated,
                               float fadeSpeed, UiData data) {
    UiElement* e = FindByName(objectName);
    return e ? Show(e, fade, animated, fadeSpeed, std::move(data)) : nullptr;
}

UiElement* UiManagerBase::Hide(const std::string& objectName, bool fade, bool animated,
                               float fadeSpeed, UiData data) {
    UiElement* e = FindByName(objectName);
    return e ? Hide(e, fade, animated, fadeSpeed, std::move(data)) : nullptr;
}

// Visibility comes first, then the hook, then the stack. There is no check for an element already
// shown, so its hook runs again. With data only OnShow(data) is called, and its default does
// nothing, so an element overriding just the plain OnShow isn't told.
UiElement* UiManagerBase::Show(UiElement* element, bool fade, bool animated, float fadeSpeed,
                               UiData data) {
    if (!element) return nullptr;
    engine::Ref<UiElement> ref(element);
    Ui::Show(element->Group(), fade, animated, fadeSpeed);
    if (data.has_value()) {
        element->OnShow(data);
    } else {
        // Missing data is only logged; the plain hook still runs.
        if (element->OnShowRequiresData())
            engine::Log::Error("UI element \"" + element->Obj()->GetName() +
                               "\" requires data passed to its OnShow");
        element->OnShow();
    }
    // The hook may have destroyed the element; then it is not stacked and the caller gets null.
    if (ref) PushToStack(element);
    return ref.Get();
}

// The reverse order of Show: the hook runs while the element is still visible, then the fade or
// deactivation starts.
UiElement* UiManagerBase::Hide(UiElement* element, bool fade, bool animated, float fadeSpeed,
                               UiData data) {
    if (!element) return nullptr;
    // An inactive element is returned as it is, with no hook and no stack change, so hiding twice
    // doesn't run OnHide twice.
    if (!Ui::IsActive(element->Obj())) return element;
    engine::Ref<UiElement> ref(element);
    if (data.has_value()) {
        element->OnHide(data);
    } else {
        if (element->OnHideRequiresData())
            engine::Log::Error("UI element \"" + element->Obj()->GetName() +
                               "\" requires data passed to its OnHide");
        element->OnHide();
    }
    // Destroyed by its own hook: the group must not be touched any more, and only the stack entry
    // is left to remove.
    if (!ref) {
        RemoveFromStack(element);
        return nullptr;
    }
    Ui::Hide(element->Group(), fade, animated, fadeSpeed);
    RemoveFromStack(element);
    return element;
}

UiElement* UiManagerBase::GetByClassName(const std::string& className) const {
    if (!canvas) return nullptr;
    UiElement* found = nullptr;
    canvas->Obj()->VisitDepthFirst([&](const engine::SceneObject* o) {
        // The visitor can't stop the walk, so once there is a match the remaining visits return at
        // once. The first match in depth-first order wins.
        if (found) return;
        for (auto& c : o->Components())
            if (auto* e = dynamic_cast<UiElement*>(c.get());
                e && !e->IsDestroyed() && e->TypeName() == className) {
                found = e;
                return;
            }
    });
    return found;
}

UiElement* UiManagerBase::ShowByClassName(const std::string& className, bool fade, bool animated,
                                          float fadeSpeed, UiData data) {
    UiElement* e = GetByClassName(className);
    return e ? Show(e, fade, animated, fadeSpeed, std::move(data)) : nullptr;
}

UiElement* UiManagerBase::HideByClassName(const std::string& className, bool fade, bool animated,
                                          float fadeSpeed, UiData data) {
    UiElement* e = GetByClassName(className);
    return e ? Hide(e, fade, animated, fadeSpeed, std::move(data)) : nullptr;
}

bool UiManagerBase::IsActiveByClassName(const std::string& className) const {
    UiElement* e = GetByClassName(className);
    return e && Ui::IsActive(e->Obj());
}

bool UiManagerBase::IsElementOfClassName(const UiElement* element, const std::string& className) {
    return element && element->TypeName() == className;
}

// Registering a name again replaces the earlier operation.
void UiManagerBase::AddMethod(const std::string& name, Method method) {
    methods_[name] = std::move(method);
}

// Parameters given to such an operation are ignored, not reported.
void UiManagerBase::AddMethod(const std::string& name, std::function<void()> method) {
    AddMethod(name, Method([m = std::move(method)](const std::vector<std::any>&) { m(); }));
}

void UiManagerBase::AddMethod(const std::string& name, std::function<void(int)> method) {
    AddMethod(name, Method([name, m = std::move(method)](const std::vector<std::any>& p) {
                  // std::any matches the exact type: a boxed 5 is accepted, while a boxed 5L or
                  // true is logged and the method is not called.
                  if (p.size() == 1 && p[0].type() == typeid(int)) {
                      m(std::any_cast<int>(p[0]));
                      return;
                  }
                  engine::Log::Error("UI method \"" + name + "\" takes one integer");
              }));
}

void UiManagerBase::AddMethod(const std::string& name,
                              std::function<void(const std::string&)> method) {
    AddMethod(name, Method([name, m = std::move(method)](const std::vector<std::any>& p) {
                  if (p.size() == 1) {
                      if (p[0].type() == typeid(std::string)) {
                          m(std::any_cast<const std::string&>(p[0]));
                          return;
                      }
                      // A string literal boxed in std::any is stored as const char*, not
                      // std::string, so both forms are accepted.
                      if (p[0].type() == typeid(const char*)) {
                          m(std::any_cast<const char*>(p[0]));
                          return;
                      }
                  }
                  engine::Log::Error("UI method \"" + name + "\" takes one text");
              }));
}

void UiManagerBase::Invoke(const std::string& methodName) {
    Invoke(methodName, {});
}

void UiManagerBase::Invoke(const std::string& methodName, const std::vector<std::any>& parameters) {
    auto it = methods_.find(methodName);
    if (it == methods_.end()) {
        engine::Log::Error("UI method \"" + methodName + "\" not found");
        return;
    }
    // Copied: the operation may register more.
    Method m = it->second;
    m(parameters);
}

bool UiManagerBase::HandleBackButtonPress() {
    // Walks a copy, because a handler that hides an element erases from `stack` and would
    // invalidate its iterators.
    auto elements = StackSnapshot();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        engine::Ref<UiElement> ref(*it);
        // An earlier handler may have hidden or destroyed this one.
        if (ref && ref->HandleBackButton()) return true;
    }
    return false;
}

// The order of `paths` is the priority: a first path that is shown but takes no input is passed
// over for the second.
std::string UiManagerBase::FirstPressable(std::initializer_list<const char*> paths) const {
    if (!canvas) return "";
    for (const char* path : paths) {
        engine::SceneObject* o = canvas->Obj()->FindOrNull(path);
        if (o && engine::IsShownOnScreen(o) && engine::TakesInput(o)) return path;
    }
    return "";
}
