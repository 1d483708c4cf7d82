#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class Text;
}

// Where sharing opens no share sheet (the desktop and headless stand-ins), a short notice
// says what was shared and whether it reached the clipboard, for a couple of seconds.
class ShareNotice : public engine::Component {
public:
    static constexpr const char* PANEL_PATH = "Canvas/ShareNotice";
    static constexpr double SHOWN_SECONDS = 2.0;
    // Longer texts are cut, with an ellipsis, to fit the notice's line.
    static constexpr size_t SHOWN_CHARACTERS = 40;

    void OnFirstRun() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // The notice's text for a share of `text`.
    static std::string NoticeText(const std::string& text, bool copied);

private:
    void Show(const std::string& text, bool copied);

    engine::Ref<engine::SceneObject> panel_;
    engine::Ref<engine::Text> label_;
    double hideAt_ = -1;
};
