#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/cross_promotion/HelvixCatalogue.h"

namespace engine {
class VideoPlayer;
class Text;
}  // namespace engine

// The small video ad in the game's main interface: "VideoParent"/"Video" carries the video
// player, "Name" the label; a tap opens the advertised game's store page.
class HelvixAd : public engine::Component {
public:
    void OnFirstRun() override;

    void Init(std::shared_ptr<Helvix::AdData> entry);
    void Show();
    void OnClick();
    // Fully transparent and deaf to taps while hidden (the settings menu is open).
    void SetShown(bool shown);

    std::shared_ptr<Helvix::AdData> helvixAdData;
    bool impressionComplete = false;

private:
    engine::VideoPlayer* Player() const;
    engine::Routine Showing();
    engine::RoutineHandle showing_ = 0;
};
