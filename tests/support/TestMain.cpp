#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/log/Log.h"
#include "engine/storage/BuildPaths.h"
#include "engine/storage/DataPaths.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef GETAWAY_SOURCE_CONTENT_DIR
    // Tests of the game read its shipped content unless they set their own.
    engine::DataPaths::SetContent(GETAWAY_SOURCE_CONTENT_DIR);
#endif
    // Tests read log lines through LogCapture; stderr stays quiet unless asked.
    if (!std::getenv("GETAWAY_TEST_LOG")) engine::Log::SetStderrEnabled(false);
    return RUN_ALL_TESTS();
}
