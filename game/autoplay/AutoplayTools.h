#pragma once

#include <vector>

#include "game/GameApp.h"

// The built-in player (--autoplay) and the level checker (--check-levels), for RunGame.
std::vector<GameTool> AutoplayTools();
