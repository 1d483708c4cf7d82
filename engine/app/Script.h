#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace engine {

struct ScriptAction {
    enum class Kind {
        TouchDown,
        TouchMove,
        TouchUp,
        Tap,
        Key,
        Console,
        Click,
        DumpUi,
        Pause,
        Resume,
        Screenshot,
        Quit
    };
    double at = 0;  // seconds of the game's clock since start
    Kind kind = Kind::Quit;
    float x = 0, y = 0;
    int finger = 0;
    std::string text;  // key name, console line or UI path
    bool shift = false;
    int line = 0;
};

// What the game offers to script actions; an empty function means "not available yet".
struct ScriptHost {
    std::function<void(const std::string& commandLine)> console;
    // Returns an error text, or empty when the button was pressed.
    std::function<std::string(const std::string& path)> click;
    std::function<std::string()> screenshot;
    std::function<void()> dumpUi;
};

// Parses a whole script; on error returns false with "FILE:LINE: what".
bool ParseScript(const std::string& text, const std::string& fileLabel, const ScriptHost& host,
                 std::vector<ScriptAction>& out, std::string& error);

// Plays a parsed script against the frame loop (before input is latched each frame).
class ScriptPlayer : public FrameSystem {
public:
    ScriptPlayer(std::vector<ScriptAction> actions, ScriptHost host, std::string fileLabel);
    void RunPhase(Phase phase) override;
    bool QuitRequested() const { return quit_; }
    // Set when an action failed at run time: "FILE:LINE: what".
    const std::string& Error() const { return error_; }
    bool Finished() const { return next_ >= actions_.size(); }

private:
    void Run(const ScriptAction& a);
    std::vector<ScriptAction> actions_;
    ScriptHost host_;
    std::string file_;
    size_t next_ = 0;
    std::vector<int> releaseNextFrame_;
    bool quit_ = false;
    std::string error_;
};

}  // namespace engine
