#include "game/autoplay/AutoplayTools.h"

#include "game/autoplay/AutoPlayer.h"
#include "game/autoplay/LevelChecker.h"

std::vector<GameTool> AutoplayTools() {
    GameTool player;
    player.flag = "--autoplay";
    player.group = engine::OptionGroup::Playback;
    player.install = InstallAutoPlayer;
    GameTool checker;
    checker.flag = "--check-levels";
    checker.group = engine::OptionGroup::Other;
    checker.run = RunLevelCheck;
    return {player, checker};
}
