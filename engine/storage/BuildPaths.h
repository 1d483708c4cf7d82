#pragma once

// The content folder of the checkout a game's build came from, for runs from the build tree;
// set in one generated file of the game's target (cmake/BuildPaths.cmake) rather than on
// every compile. The engine itself never reads it.
extern const char* const getaway_path_GETAWAY_SOURCE_CONTENT_DIR;
// Where the game's build writes its synthesised sounds (engine/audio/ClipFile.h).
extern const char* const getaway_path_GETAWAY_BUILT_SOUNDS_DIR;
