#pragma once

#include <memory>
#include <string>

namespace engine {

// Asynchronous scene load with held activation.
class SceneLoad {
public:
    float Progress() const;  // up to 0.9 while activation is held
    bool IsDone() const { return done_; }
    void AllowActivation(bool allow) { allowActivation_ = allow; }
    bool ActivationAllowed() const { return allowActivation_; }
    const std::string& SceneName() const { return name_; }
    // Set when the file could not be read (the old scene stays) or built (the old scene is
    // already replaced, the new one partly built); either ends the run as a content error.
    const std::string& Error() const { return error_; }

private:
    friend class SceneLoader;
    std::string name_;
    bool allowActivation_ = true;
    bool done_ = false;
    std::string error_;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

class SceneLoader {
public:
    // Reads and parses content/Scenes/<name>.json on a worker thread.
    static std::shared_ptr<SceneLoad> LoadAsync(const std::string& name);
    // Synchronous load (boot, tests). Throws ContentError.
    static void Load(const std::string& name);
    // Called by the frame loop: activates finished loads that are allowed to.
    static void Poll();
    static std::string ActiveSceneName();
    // Loads finish in a fixed number of frames (headless runs on the virtual clock).
    static void SetDeterministic(bool on);
};

}  // namespace engine
