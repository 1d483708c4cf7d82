#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/core/SingleInstance.h"

// Saves numbered PNG screenshots in the persistent data folder.
class ScreenshotManager : public SingleInstance<ScreenshotManager> {
public:
    static constexpr const char* SCREENSHOT_DIRECTORY_NAME = "Screenshots";
    static constexpr const char* SCREENSHOT_FILE_NAME_PREFIX = "Screenshot-";
    static constexpr const char* SCREENSHOT_FILE_EXTENSION = ".png";
    static constexpr int32_t OUTPUT_FILE_NAME_START_INDEX = 1;
    static constexpr int32_t OUTPUT_FILE_CHECK_EXISTING_CHUNK_SIZE = 10;
    // A capture the renderer never answers counts as failed after this long.
    static constexpr double CAPTURE_TIMEOUT_SECONDS = 5.0;
    static constexpr double FILE_SETTLE_SECONDS = 0.3;

    std::string currentScreenshotPath;
    bool capturing = false;

    void OnFirstRun() override;

    void Capture();
    bool IsCapturing() const { return capturing; }
    const std::string& GetLastScreenshotPath() const { return currentScreenshotPath; }
    // Whether the most recently finished capture wrote its file.
    bool LastCaptureSucceeded() const { return lastCaptureSucceeded_; }

    // File name (not path) of the next free numbered file; paths are relative to the
    // persistent data folder. Names promised to captures still under way count as taken.
    static std::string GetNextOutputFileName(const std::string& directoryPath,
                                             const std::string& namePrefix,
                                             const std::string& fileExtension);
    static void CheckCreateDirectory(const std::string& path);

private:
    engine::Routine CaptureScreenshotToFileInternal();
    int running_ = 0;
    bool lastCaptureSucceeded_ = false;
};
