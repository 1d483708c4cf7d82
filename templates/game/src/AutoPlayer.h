#pragma once

#include "framework/core/GameProcess.h"

// --autoplay: the built-in player joins the frame loop and may end the run (exit 1 when stuck).
GameTool AutoPlayerTool();
