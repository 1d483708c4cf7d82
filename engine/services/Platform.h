#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/RecentRecords.h"
#include "engine/storage/LineAppender.h"

namespace engine {

// An Android-style intent: what a store application would be asked to do.
struct Intent {
    std::string action;   // e.g. "android.intent.action.VIEW"; empty for none
    std::string data;     // URI
    std::string package;  // restrict to this application; empty for any
};

// The phone's services as the desktop and headless builds offer them. Every call is
// appended as one JSON object to <data-dir>/platform.jsonl; the desktop build also does
// what a desktop can for real (opening a URL with the desktop's opener, no shell).
class Platform {
public:
    static Platform& Get();

    void SetDataDir(const std::filesystem::path& dir);
    const std::filesystem::path& DataDir() const { return dataDir_; }
    // Desktop: URLs really open. Headless: only recorded.
    void SetPerformReal(bool on) { performReal_ = on; }
    bool PerformReal() const { return performReal_; }

    // Appends {"call": call, ...fields, "t": seconds} to platform.jsonl.
    void Record(const std::string& call, nlohmann::json fields = nlohmann::json::object());

    bool OpenUrl(const std::string& url);
    // False: this machine has no application that can take the intent.
    bool StartIntent(const Intent& intent);
    // Launch intent lookup of the package manager; the desktop has none.
    bool IsAppInstalled(const std::string& packageName);
    // The application goes to the background (it is not closed). With a window, the window
    // is minimised (its own minimise and restore events then pause and resume the game).
    void MoveToBackground();
    // Installed by the window backend; empty without a window.
    void SetMinimizer(std::function<void()> minimize) { minimize_ = std::move(minimize); }

    // Pause / resume listeners (the application goes to the background and comes back).
    using PauseListener = std::function<void(bool paused)>;
    int AddPauseListener(PauseListener l);
    void RemovePauseListener(int id);
    void NotifyPause(bool paused);
    bool IsPaused() const { return paused_; }

    // Tests: the newest recorded calls (at most RecentRecords<nlohmann::json>::CAPACITY).
    std::vector<nlohmann::json> RecordedCalls() const;
    void ResetForTests();

private:
    std::filesystem::path dataDir_;
    bool performReal_ = false;
    bool paused_ = false;
    std::function<void()> minimize_;
    mutable std::mutex mutex_;
    RecentRecords<nlohmann::json> recorded_;
    LineAppender file_;  // platform.jsonl
    std::vector<std::pair<int, PauseListener>> pauseListeners_;
    int nextListenerId_ = 1;
};

// Runs a program with an argument vector (never through a shell); does not wait.
bool SpawnDetached(const std::vector<std::string>& argv);

}  // namespace engine
