/*
 * Takes a screenshot as a routine that runs over several frames. It picks a free numbered name,
 * reserves the path, asks the renderer for an image and then polls until the file appears, an
 * error comes back or the time runs out. Captures may overlap, so `running_` counts them and
 * `capturing` stays true until the last one ends. Callers poll IsCapturing() and then read
 * LastCaptureSucceeded() before they use the path.
 */
#include "framework/core/ScreenshotManager.h"

#include <filesystem>
#include <memory>

#include "engine/log/Log.h"
#include "engine/render/ScreenCapture.h"
#include "engine/time/Time.h"
#include "framework/core/DebugShortcuts.h"
#include "framework/core/Utils/DFile.h"

using engine::ScreenCapture;
using Utils::DFile;

void ScreenshotManager::OnFirstRun() {
    DebugShortcuts::Add(engine::Key::P, "Take screenshot", [] {
        if (instance) instance->Capture();
    });
}

std::string ScreenshotManager::GetNextOutputFileName(const std::string& directoryPath,
                                                     const std::string& namePrefix,
                                                     const std::string& fileExtension) {
    return ScreenCapture::NextNumberedName(
        directoryPath, namePrefix, fileExtension, [](const std::string& relative) {
            // A capture still waiting for its frame has no file yet, so the disk check alone would
            // hand its name out twice. Reservations are looked up by full path because that is
            // what Reserve() is given.
            return ScreenCapture::IsReserved(DFile::GetPersistentDataPath(relative)) ||
                   DFile::PersistentDataExists(relative);
        });
}

void ScreenshotManager::CheckCreateDirectory(const std::string& path) {
    if (!DFile::IsContainedPath(path)) return;
    // With an error code the call reports failure instead of throwing, and a folder that already
    // exists is not an error.
    std::error_code ec;
    std::filesystem::create_directories(DFile::GetPersistentDataPath(path), ec);
    if (ec) engine::Log::Error("Could not create the folder " + path + ": " + ec.message());
}

void ScreenshotManager::Capture() {
    CheckCreateDirectory(SCREENSHOT_DIRECTORY_NAME);
    StartRoutine(CaptureScreenshotToFileInternal());
}

engine::Routine ScreenshotManager::CaptureScreenshotToFileInternal() {
    ++running_;
    capturing = true;
    const std::string relative =
        std::string(SCREENSHOT_DIRECTORY_NAME) + "/" +
        GetNextOutputFileName(SCREENSHOT_DIRECTORY_NAME, SCREENSHOT_FILE_NAME_PREFIX,
                              SCREENSHOT_FILE_EXTENSION);
    const std::string full = DFile::GetPersistentDataPath(relative);
    // No wait lies between choosing the name and this call, so an overlapping capture already sees
    // the name as taken.
    ScreenCapture::Reserve(full);
    // The wait below treats the file's existence as success, so the path must be empty before the
    // request.
    if (DFile::PersistentDataExists(relative)) DFile::DeletePersistentData(relative);

    struct Outcome {
        bool failed = false;
        std::string error;
    };
    // Shared ownership, because the callback may still arrive after a timeout has ended this
    // routine.
    auto outcome = std::make_shared<Outcome>();
    ScreenCapture::Request(full, [outcome](bool ok, const std::string& error) {
        if (!ok) {
            outcome->failed = true;
            outcome->error = error;
        }
    });
    const double deadline = engine::Time::RealTimeSinceStartup() + CAPTURE_TIMEOUT_SECONDS;
    while (!outcome->failed && !DFile::PersistentDataExists(relative)) {
        if (engine::Time::RealTimeSinceStartup() > deadline) {
            outcome->failed = true;
            outcome->error = "the frame was never drawn";
            break;
        }
        co_await engine::EndOfFrame();
    }
    ScreenCapture::Release(full);
    if (outcome->failed) {
        // Frees the manager: later screenshots, shares and links must still work.
        engine::Log::Error("Screenshot " + relative + " could not be taken: " + outcome->error);
        lastCaptureSucceeded_ = false;
    } else {
        // The file can show up before it is completely written. `running_` still counts this
        // capture, so waiting callers do not read it early.
        co_await engine::RealSeconds(FILE_SETTLE_SECONDS);
        currentScreenshotPath = full;
        lastCaptureSucceeded_ = true;
        engine::Log::Info("Screenshot saved to " + full);
    }
    // With two captures running, the first to finish leaves 1 here and `capturing` stays true.
    --running_;
    capturing = running_ > 0;
}
