/*
 * Shows a short notice when the share sheet reports a share and hides it after a fixed real time.
 * The static onShared hook leads to Show, which sets the text and the deadline that OnFrame
 * watches.
 */
#include "game/ShareNotice.h"

#include "engine/log/Log.h"
#include "engine/services/ShareSheet.h"
#include "engine/time/Time.h"
#include "engine/ui/UiText.h"
#include "framework/core/UI/UiUtil.h"

void ShareNotice::OnFirstRun() {
    panel_ = Obj()->Find(PANEL_PATH);
    label_ = UiUtil::TextAt(panel_.Get(), "Text");
    panel_->SetActive(false);
    // Set after the panel is found, since Show uses panel_ unchecked.
    engine::ShareSheet::onShared = [this](const std::string& text, bool copied) {
        Show(text, copied);
    };
}

void ShareNotice::OnDestroyed() {
    // The hook captures this and would otherwise outlive it.
    engine::ShareSheet::onShared = nullptr;
}

std::string ShareNotice::NoticeText(const std::string& text, bool copied) {
    // Only the first line is shown; without a newline, find gives npos and the whole text is
    // taken.
    std::string shown = text.substr(0, text.find('\n'));
    if (shown.size() > SHOWN_CHARACTERS || shown.size() < text.size()) {
        // The limit counts bytes. If byte 40 is the second of a three-byte character, that byte
        // and the lead byte go, leaving 38 before the dots.
        shown.resize(std::min(shown.size(), SHOWN_CHARACTERS));
        // Never cut a character of several bytes in two.
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
            shown.pop_back();
        if (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0x80)) shown.pop_back();
        shown += "...";
    }
    return (copied ? "Copied to the clipboard: " : "Shared: ") + shown;
}

void ShareNotice::Show(const std::string& text, bool copied) {
    const std::string notice = NoticeText(text, copied);
    if (label_) label_->SetText(notice);
    panel_->SetActive(true);
    // Real time: a notice over a slowed or paused game still goes away.
    hideAt_ = engine::Time::RealTimeSinceStartup() + SHOWN_SECONDS;
    if (engine::Trace::Enabled()) engine::Trace::Line("share notice " + notice);
}

void ShareNotice::OnFrame() {
    // A negative deadline means no notice is up; a new share moves the deadline on.
    if (hideAt_ < 0 || engine::Time::RealTimeSinceStartup() < hideAt_) return;
    hideAt_ = -1;
    panel_->SetActive(false);
}
