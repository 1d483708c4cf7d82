/*
 * Keeps a per-World table of named commands and runs them from typed lines. Managers add commands
 * during startup, each wrapped into one common signature with its argument count; Execute splits a
 * line, finds the command, checks and converts the arguments, then calls it. The console object
 * itself is created from the loading queue and survives scene loads. The log window connects
 * through optional hooks, so the commands work without it.
 */
#include "framework/core/DebugConsole.h"

#include <charconv>
#include <sstream>

#include "engine/content/Content.h"
#include "engine/core/OutsideInput.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/UiBasics.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/SceneTransitionManager.h"

namespace {
// Commands are added by the managers of a run, so they belong to its World.
struct CommandTable {
    std::vector<DebugConsole::Command> commands;
};
std::vector<DebugConsole::Command>& Registry() {
    return engine::WorldServices().Get<CommandTable>().commands;
}

// Names are compared without their namespace, so equal names in two namespaces count as one
// command. A replacement keeps the old position in the help listing.
void Register(DebugConsole::Command c) {
    for (auto& existing : Registry())
        if (existing.name == c.name) {
            existing = std::move(c);  // the later registration wins, as a re-run of Init would
            return;
        }
    Registry().push_back(std::move(c));
}

void ToggleUi() {
    // Every UI root of the game (the transition overlay lives outside the active scene).
    engine::Scene* scene = engine::World::Get().ActiveScene();
    // Flips each root on its own, so roots that were in different states stay different.
    for (size_t i = 0; i < scene->RootCount(); ++i)
        for (auto* root : scene->GetRoot(i)->GetComponentsInChildren<engine::UiRoot>(true))
            root->uiCameraOn = !root->uiCameraOn;
}
}  // namespace

void DebugConsole::Read(engine::FieldReader& r) {
    r.Optional("consoleTemplate", consoleTemplate);
}

void DebugConsole::OnFirstRun() {
    ResourceManager::instance->AddToLoadingQueue([this] { Init(); }, "DebugConsole");
}

void DebugConsole::Init() {
    engine::SceneObject* console = nullptr;
    if (!consoleTemplate.empty()) {
        try {
            console = engine::Instantiate(*engine::Resources::LoadTemplate(consoleTemplate));
        } catch (const engine::ContentError& e) {
            engine::Log::Error(e.Line());
        }
    }
    // Reached with no object both when no template is configured and when loading it failed, so a
    // bad template still leaves a console and its commands.
    if (!console) console = engine::SceneObject::Create("Console");
    console->SetName("Console");
    console->KeepAcrossLoads();
    AddCommand(
        "reset", "Resets the scene",
        [] {
            auto* stm = SceneTransitionManager::instance;
            // Ignored while a transition is running, so that a restart can't begin in the middle
            // of another scene change.
            if (stm && !stm->IsTransitioning()) stm->RestartGameScene();
        },
        "");
    AddCommand(
        "toggleui", "Toggles UI visibility", [] { ToggleUi(); }, "ui");
}

void DebugConsole::AddCommand(const std::string& command, const std::string& description,
                              std::function<void()> method, const std::string& namespaceName) {
    // Wrapped to accept the argument list and drop it; the 0 makes Execute refuse lines that carry
    // arguments.
    Register({command, description, namespaceName, 0,
              [m = std::move(method)](const std::vector<int>&) { m(); }});
}

void DebugConsole::AddCommand(const std::string& command, const std::string& description,
                              std::function<void(int)> method, const std::string& namespaceName) {
    // Reading a[0] relies on the 1 given here: Execute checks the count before it calls.
    Register({command, description, namespaceName, 1,
              [m = std::move(method)](const std::vector<int>& a) { m(a[0]); }});
}

bool DebugConsole::Execute(const std::string& commandLine) {
    std::istringstream in(commandLine);
    std::string name;
    in >> name;
    // An empty or blank line is refused quietly, without a logged error.
    if (name.empty()) return false;
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    // Handled before the lookup, so a registered command named "help" would not be reached.
    if (name == "help") {
        engine::Log::Info(HelpText());
        return true;
    }
    const Command* cmd = nullptr;
    for (auto& c : Registry())
        if (c.name == name) cmd = &c;
    if (!cmd) {
        engine::Log::Error("Unknown console command \"" + name + "\"; \"help\" lists them");
        return false;
    }
    // The count must match exactly: "reset 1" and an integer command without its number are both
    // refused before anything runs.
    if (static_cast<int>(args.size()) != cmd->intArgs) {
        engine::Log::Error("Console command \"" + name + "\" takes " +
                           (cmd->intArgs == 0
                                ? std::string("no argument")
                                : std::to_string(cmd->intArgs) + " integer argument") +
                           ", got " + std::to_string(args.size()));
        return false;
    }
    std::vector<int> values;
    // All arguments are converted before the call, so one bad value, such as "abc" or 3000000000,
    // stops the command with nothing done.
    for (auto& a : args) {
        int v = 0;
        if (!engine::ReadNumber(a, INT32_MIN, INT32_MAX, v)) {
            engine::Log::Error("Console command " + engine::Quote(name) + ": " + engine::Quote(a) +
                               " is not a 32-bit integer");
            return false;
        }
        values.push_back(v);
    }
    // Command copied: running it may register more commands.
    auto run = cmd->run;
    // An exception from a command is logged and reported as a failure instead of spreading to
    // whoever submitted the line. Changes the command made before throwing remain.
    try {
        run(values);
    } catch (const std::exception& e) {
        engine::Log::Exception(std::string(e.what()) + " (console command " + name + ")");
        return false;
    }
    return true;
}

bool DebugConsole::IsVisible() {
    // Without a log window the hook is empty and the console counts as hidden.
    return visibleHook && visibleHook();
}

std::string DebugConsole::HelpText() {
    std::string s = "Commands:\n";
    for (auto& c : Registry()) {
        // The namespace is shown as a prefix, as in "ui.toggleui", while Execute looks for the
        // bare name "toggleui".
        s += "  " + (c.namespaceName.empty() ? "" : c.namespaceName + ".") + c.name;
        if (c.intArgs) s += " <int>";
        s += " - " + c.description + "\n";
    }
    if (shortcutsHelpHook) s += "Shortcuts:\n" + shortcutsHelpHook();
    return s;
}

const std::vector<DebugConsole::Command>& DebugConsole::Commands() {
    // This is the live table, not a copy: adding a command can move its elements, so don't hold
    // pointers or iterators into it across AddCommand.
    return Registry();
}
