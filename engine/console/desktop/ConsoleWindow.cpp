/*
 * Draws the log console with Dear ImGui over an OpenGL window and decides which SDL events are
 * kept from the game. Init sets up the ImGui context and its two backends, ProcessEvent feeds them
 * while the console is open, and Draw runs one whole ImGui frame before delivering the key
 * releases held back. Until Init succeeds, and again after Shutdown, the other calls do nothing.
 * The lines, the history and the open flag live in LogConsole; this side keeps only input and
 * scroll state.
 */
#include "engine/console/desktop/ConsoleWindow.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "engine/console/LogConsole.h"
#include "engine/render/Font.h"

namespace engine {

namespace {
ImVec4 LevelColour(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
        case LogLevel::Exception:
            return {1.0f, 0.45f, 0.42f, 1};
        case LogLevel::Warning:
            return {1.0f, 0.82f, 0.35f, 1};
        case LogLevel::Info:
            break;
    }
    // Reached by Info and by a value outside the enum, so each path returns a colour.
    return {0.88f, 0.9f, 0.92f, 1};
}

int HistoryCallback(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag != ImGuiInputTextFlags_CallbackHistory) return 0;
    std::string entry =
        LogConsole::Get().BrowseHistory(data->EventKey == ImGuiKey_UpArrow ? -1 : 1);
    // The whole line is replaced, so the empty string that comes after the newest entry clears it.
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, entry.c_str());
    return 0;
}

bool IsToggleKey(SDL_Keycode k) {
    return k == SDLK_BACKQUOTE || k == SDLK_F1;
}
}  // namespace

ConsoleWindow& ConsoleWindow::Get() {
    static ConsoleWindow w;
    return w;
}

bool ConsoleWindow::Init(SDL_Window* window, SDL_GLContext context, std::string& error) {
    if (ready_) return true;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written next to the game
    // The system's monospaced DejaVu when it is there; the built-in pixel font otherwise.
    for (auto& dir : Font::SearchDirs()) {
        std::string path = dir + "/DejaVuSansMono.ttf";
        std::error_code ec;
        // The exists check comes first because ImGui asserts on a font file it cannot open. A file
        // that fails to load lets the search go on to the next directory.
        if (std::filesystem::exists(path, ec) && io.Fonts->AddFontFromFileTTF(path.c_str(), 15.0f))
            break;
    }
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 6;
    style.FrameRounding = 4;
    style.Colors[ImGuiCol_WindowBg].w = 0.92f;
    if (!ImGui_ImplSDL2_InitForOpenGL(window, context)) {
        error = "the console's window input could not start";
        // Each failure undoes what was already set up, in reverse order, and leaves ready_ false
        // so Init can be called again.
        ImGui::DestroyContext();
        return false;
    }
    // This line heads the backend's shaders, so the context must support OpenGL 3.3.
    if (!ImGui_ImplOpenGL3_Init("#version 330")) {
        error = "the console's drawing could not start";
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        return false;
    }
    ready_ = true;
    return true;
}

bool ConsoleWindow::ProcessEvent(const SDL_Event& e) {
    if (!ready_) return false;
    auto& console = LogConsole::Get();
    if (!console.IsOpen()) return false;
    // The toggle key closes the console; its character must not land in the command line.
    if (e.type == SDL_TEXTINPUT && std::strcmp(e.text.text, "`") == 0) return true;
    // Passed on to the caller rather than acted on here, and not shown to ImGui.
    if (e.type == SDL_KEYDOWN && IsToggleKey(e.key.keysym.sym)) return false;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) {
        console.Close();
        return true;
    }
    if (e.type == SDL_KEYDOWN) pressedThisFrame_.push_back(e.key.keysym.sym);
    // If Enter goes down and up before the next Draw, ImGui gets the press now and the release
    // after that frame. The game still sees the release at once, because of the false below.
    if (e.type == SDL_KEYUP && std::find(pressedThisFrame_.begin(), pressedThisFrame_.end(),
                                         e.key.keysym.sym) != pressedThisFrame_.end()) {
        heldReleases_.push_back(e);
        return false;
    }
    ImGui_ImplSDL2_ProcessEvent(&e);
    // ImGui works out these capture flags in NewFrame, so they describe the last frame drawn, not
    // this event.
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        default:
            // Releases always reach the game, so nothing stays held behind the console.
            return false;
    }
}

void ConsoleWindow::Draw() {
    if (!ready_) return;
    auto& console = LogConsole::Get();
    bool open = console.IsOpen();
    // No ImGui frame runs while closed, so held releases are delivered here; otherwise ImGui would
    // still think those keys were down at the next opening.
    if (!open) {
        wasOpen_ = false;
        ReleaseHeldKeys();
        return;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Position and size apply only on the frame the window appears, so moving or resizing it
    // afterwards is not undone. A 1280 by 720 work area gives a window of 1264 by 432.
    ImGui::SetNextWindowPos({vp->WorkPos.x + 8, vp->WorkPos.y + 8}, ImGuiCond_Appearing);
    ImGui::SetNextWindowSize({vp->WorkSize.x - 16, vp->WorkSize.y * 0.6f}, ImGuiCond_Appearing);
    if (ImGui::Begin("Console", &open, ImGuiWindowFlags_NoCollapse)) {
        if (ImGui::SmallButton("Help")) console.Submit("help");
        ImGui::SameLine();
        if (ImGui::SmallButton("Clear")) console.Clear();
        ImGui::SameLine();
        ImGui::TextDisabled("` or F1 closes");
        ImGui::Separator();
        // Room kept under the list for the separator and the command line; the negative child
        // height below means "up to this far from the bottom".
        float footer = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("Lines", {0, -footer}, false, ImGuiWindowFlags_HorizontalScrollbar);
        console.ForEachLine([](const LogConsole::Line& l) {
            ImGui::PushStyleColor(ImGuiCol_Text, LevelColour(l.level));
            ImGui::TextUnformatted(l.text.c_str());
            ImGui::PopStyleColor();
        });
        // Asked for after the walk, since LineCount takes the same lock that ForEachLine holds.
        size_t count = console.LineCount();
        // Jumps to the end only when the count changed or a command was just entered, so older
        // lines can be read in between.
        if (count != lastLineCount_ || scrollToBottom_) ImGui::SetScrollHereY(1.0f);
        lastLineCount_ = count;
        scrollToBottom_ = false;
        ImGui::EndChild();
        ImGui::Separator();
        // Applies to the next item, the command line, and only on the first frame after opening.
        if (!wasOpen_) ImGui::SetKeyboardFocusHere();
        ImGui::PushItemWidth(-1);
        if (ImGui::InputText(
                "##command", input_, sizeof input_,
                ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory,
                HistoryCallback)) {
            console.Submit(input_);
            input_[0] = 0;
            scrollToBottom_ = true;
            // Enter takes the focus away from the field; -1 names the item just drawn, so the next
            // command can be typed straight away.
            ImGui::SetKeyboardFocusHere(-1);
        }
        ImGui::PopItemWidth();
    }
    // End must follow Begin even when Begin returned false.
    ImGui::End();
    wasOpen_ = true;
    // Begin clears the local flag when the window's close button is clicked, and this carries it
    // back to the console.
    if (!open) console.Close();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // This frame saw the quick presses; their releases count from the next one.
    ReleaseHeldKeys();
}

void ConsoleWindow::ReleaseHeldKeys() {
    for (auto& e : heldReleases_) ImGui_ImplSDL2_ProcessEvent(&e);
    heldReleases_.clear();
    // Presses are forgotten too, so a key held over several frames has its later release forwarded
    // directly.
    pressedThisFrame_.clear();
}

void ConsoleWindow::Shutdown() {
    if (!ready_) return;
    // Both backends need the context, so it goes last.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    ready_ = false;
}

}  // namespace engine
