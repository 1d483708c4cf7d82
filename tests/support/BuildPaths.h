#pragma once

#include "engine/storage/BuildPaths.h"

// Where this build tree put the programs the tests run, and the files they read; each test
// target defines the macros for the ones it has (cmake/BuildPaths.cmake).
extern const char* const getaway_path_GETAWAY_BIN;
extern const char* const getaway_path_GETAWAY_NOTIFY_BIN;
extern const char* const getaway_path_CHECK_TEMPLATES_BIN;
extern const char* const getaway_path_TEST_BIN_DIR;
extern const char* const getaway_path_GETAWAY_CONTENT;
extern const char* const getaway_path_TEST_SUPPORT_DIR;
extern const char* const getaway_path_ALLOC_PRELOAD;
extern const char* const getaway_path_VIDEO_MODULE;
