#pragma once

// The content folder of the checkout this build came from, for runs from the build tree;
// set in one generated file (cmake/BuildPaths.cmake) rather than on every compile.
extern const char* const getaway_path_GETAWAY_SOURCE_CONTENT_DIR;
// Where the build writes the synthesised sounds (engine/audio/ClipFile.h).
extern const char* const getaway_path_GETAWAY_BUILT_SOUNDS_DIR;
