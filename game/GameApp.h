#pragma once

#include <vector>

#include "framework/core/GameProcess.h"

// The whole game process: the framework's, with this game's name, content and components.
int RunGame(int argc, const char* const* argv, const std::vector<GameTool>& tools = {});
