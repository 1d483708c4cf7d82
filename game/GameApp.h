#pragma once

// The whole game process: command line, boot, frame loop, exit code.
int RunGame(int argc, const char* const* argv);
