/*
 * Passes capture requests to whichever backend is installed and picks file names that don't
 * collide. With no backend, requests are answered at once with an error text. Numbered names are
 * checked against both the disk and the set of reserved paths, which covers captures that are
 * still to be written.
 */
#include "engine/render/ScreenCapture.h"

#include <algorithm>
#include <set>

#include "engine/storage/DataPaths.h"

namespace engine {

namespace {
ScreenCapture::Backend* g_backend = nullptr;
std::set<std::string>& Reserved() {
    static std::set<std::string> r;
    return r;
}
constexpr int START_INDEX = 1;
constexpr int CHUNK = 10;
}  // namespace

void ScreenCapture::SetBackend(Backend* backend) {
    // The pointer is stored without taking ownership, so the backend must be unset with null
    // before it is destroyed.
    g_backend = backend;
}

ScreenCapture::Backend* ScreenCapture::GetBackend() {
    return g_backend;
}

void ScreenCapture::Request(const std::filesystem::path& path, Done done) {
    if (!g_backend) {
        if (done) done(false, "this run draws nothing (no window and no offscreen drawing)");
        return;
    }
    g_backend->Request(path, std::move(done));
}

std::string ScreenCapture::CaptureNow(const std::filesystem::path& path) {
    if (!g_backend) return "this run draws nothing (no window and no offscreen drawing)";
    return g_backend->CaptureNow(path);
}

void ScreenCapture::Reserve(const std::string& path) {
    Reserved().insert(path);
}

void ScreenCapture::Release(const std::string& path) {
    Reserved().erase(path);
}

bool ScreenCapture::IsReserved(const std::string& path) {
    return Reserved().count(path) > 0;
}

std::string ScreenCapture::NextNumberedName(const std::string& directory, const std::string& prefix,
                                            const std::string& extension,
                                            const std::function<bool(const std::string&)>& exists) {
    auto name = [&](int i) { return prefix + std::to_string(i) + extension; };
    auto taken = [&](int i) { return exists(directory + "/" + name(i)); };
    int probe = START_INDEX;
    while (taken(probe)) probe += CHUNK;
    // With 1 to 14 taken, the probes 1 and 11 exist and 21 is free, so the search starts at 12 and
    // gives 15. With nothing taken, 21 - 9 becomes 1 - 9 = -8, which is raised to 1. Gaps below
    // the last existing probe are not filled.
    int i = std::max(probe - (CHUNK - 1), START_INDEX);
    while (taken(i)) ++i;
    return name(i);
}

std::filesystem::path ScreenCapture::NextScreenshotPath() {
    const std::filesystem::path root = DataPaths::Persistent();
    std::string n =
        NextNumberedName("Screenshots", "Screenshot-", ".png", [&](const std::string& rel) {
            std::filesystem::path full = root / rel;
            std::error_code ec;
            // Reservations match by exact string, so reserve the full path in this same form. The
            // error code keeps a failed disk check from throwing; such a name counts as free.
            return IsReserved(full.string()) || std::filesystem::exists(full, ec);
        });
    return root / "Screenshots" / n;
}

}  // namespace engine
