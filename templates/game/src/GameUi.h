#pragma once

#include <string>

#include "framework/core/Events.h"
#include "framework/core/SingleInstance.h"
#include "framework/core/UI/UiManagerBase.h"

// Which screens are up at each moment of a level's cycle: the start menu while the level
// waits, the in-game menu while playing, the win or fail menu at its end, the settings on
// request; the wait overlay while an ad loads, the message box for notices.
class GameUi : public SingleInstance<GameUi, UiManagerBase> {
public:
    static constexpr float START_MENU_DELAY = 0.3f;
    static constexpr float FAIL_MENU_DELAY = 0.6f;

    void OnCreated() override;
    void OnDestroyed() override;
    // True while only the start menu and the heads-up widgets are up.
    bool CanStartGame();

protected:
    void Init() override;

private:
    void OnInit();
    void ShowStart(float delay);
    engine::Routine FailRoutine(Events::Progression::Fail data);
    engine::Routine InGameMenuRoutine();
};

void RegisterGameUiComponents();
