#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/log/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests read log lines through LogCapture; stderr stays quiet unless asked.
    if (!std::getenv("GETAWAY_TEST_LOG")) engine::Log::SetStderrEnabled(false);
    return RUN_ALL_TESTS();
}
