#pragma once

#include <any>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UiBasics.h"
#include "framework/core/UI/Ui.h"
#include "framework/core/UI/UiElement.h"

// Owns a UI root, finds its elements by class or by name, shows and hides them with their
// hooks and keeps the stack of shown elements. The one manager at the root of its scene is
// `main`: the target of operations called by name from anywhere.
class UiManagerBase : public engine::Component {
public:
    // The main manager; empty once that manager is destroyed.
    static inline engine::Ref<UiManagerBase> main;

    engine::Ref<engine::UiRoot> canvas;
    std::vector<engine::Ref<UiElement>> stack;
    int32_t defaultPixelDragThreshold = 0;
    bool safeAreaElementsAdjusted = false;

    void OnFirstRun() override;

    template <class T>
    T* Show(bool fade = false, bool animated = true, float fadeSpeed = 1.0f, UiData data = {}) {
        T* e = Get<T>();
        if (e) Show(static_cast<UiElement*>(e), fade, animated, fadeSpeed, std::move(data));
        return e;
    }
    template <class T>
    T* Hide(bool fade = false, bool animated = true, float fadeSpeed = 1.0f, UiData data = {}) {
        T* e = Get<T>();
        if (e) Hide(static_cast<UiElement*>(e), fade, animated, fadeSpeed, std::move(data));
        return e;
    }
    UiElement* Show(const std::string& objectName, bool fade = false, bool animated = true,
                    float fadeSpeed = 1.0f, UiData data = {});
    UiElement* Hide(const std::string& objectName, bool fade = false, bool animated = true,
                    float fadeSpeed = 1.0f, UiData data = {});
    UiElement* Show(UiElement* element, bool fade = false, bool animated = true,
                    float fadeSpeed = 1.0f, UiData data = {});
    UiElement* Hide(UiElement* element, bool fade = false, bool animated = true,
                    float fadeSpeed = 1.0f, UiData data = {});

    template <class T>
    T* Get() const {
        if (!canvas) return nullptr;
        return canvas->Obj()->GetComponentInChildren<T>(true);
    }
    template <class T>
    bool IsActive() const {
        T* e = Get<T>();
        return e && Ui::IsActive(e->Obj());
    }
    template <class T>
    static bool IsElementOfType(const UiElement* element) {
        return dynamic_cast<const T*>(element) != nullptr;
    }

    // Elements whose classes live in modules this one cannot see, by their class name
    // ("BonusWinMenu"): the same lookup as by class, exact class only.
    UiElement* GetByClassName(const std::string& className) const;
    UiElement* ShowByClassName(const std::string& className, bool fade = false,
                               bool animated = true, float fadeSpeed = 1.0f, UiData data = {});
    UiElement* HideByClassName(const std::string& className, bool fade = false,
                               bool animated = true, float fadeSpeed = 1.0f, UiData data = {});
    bool IsActiveByClassName(const std::string& className) const;
    static bool IsElementOfClassName(const UiElement* element, const std::string& className);

    // The back button, offered to the shown elements from the top of the stack down; false
    // when none took it. A game's manager may put something above them (an ad).
    virtual bool HandleBackButtonPress();
    // The first of these paths under the UI root that is shown and takes input; empty when
    // none is (what the built-in players press).
    std::string FirstPressable(std::initializer_list<const char*> paths) const;

    // The UI root whose camera the debug console's "toggleui" switches.
    engine::UiRoot* GetUiCamera() const { return canvas.Get(); }

    // Calls a public operation of the concrete manager by name; logs when there is none.
    void Invoke(const std::string& methodName);
    void Invoke(const std::string& methodName, const std::vector<std::any>& parameters);

    // For subclasses: register their event listeners here (after the base's own).
    virtual void Init() {}

protected:
    using Method = std::function<void(const std::vector<std::any>&)>;
    // Makes an operation callable through Invoke.
    void AddMethod(const std::string& name, Method method);
    void AddMethod(const std::string& name, std::function<void()> method);
    void AddMethod(const std::string& name, std::function<void(int)> method);
    void AddMethod(const std::string& name, std::function<void(const std::string&)> method);

    void CheckMain();
    void OnInit();
    void OnEnd();
    void AdjustSafeAreaElements();
    static void HideEverything(engine::UiRoot* root);
    void PushToStack(UiElement* element);
    void RemoveFromStack(UiElement* element);
    void InitDragThreshold();
    // The stack as it is now, without elements that were destroyed.
    std::vector<UiElement*> StackSnapshot() const;

private:
    UiElement* FindByName(const std::string& objectName) const;
    std::unordered_map<std::string, Method> methods_;
};
