#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace engine {

// Screen capture into PNG files. The renderer serves requests at the end of a drawn frame;
// without one, every request fails at once with a reason, so no caller waits forever.
class ScreenCapture {
public:
    // ok, and the reason when not ok. Always called on the main thread.
    using Done = std::function<void(bool ok, const std::string& error)>;

    // What the renderer offers.
    class Backend {
    public:
        virtual ~Backend() = default;
        // Writes the next drawn frame to `path`.
        virtual void Request(const std::filesystem::path& path, Done done) = 0;
        // Draws the current state now and writes it; the error text, or empty.
        virtual std::string CaptureNow(const std::filesystem::path& path) = 0;
    };

    static void SetBackend(Backend* backend);
    static Backend* GetBackend();

    static void Request(const std::filesystem::path& path, Done done);
    static std::string CaptureNow(const std::filesystem::path& path);

    // Paths promised to captures not written yet: numbered names skip them, so two
    // captures in quick succession never get the same file.
    static void Reserve(const std::string& path);
    static void Release(const std::string& path);
    static bool IsReserved(const std::string& path);

    // The first free "prefix + n + extension" in `directory`: probes 1, 11, 21, ... until
    // one is missing, then searches upward from just after the last existing probe. `exists`
    // gets "directory/name".
    static std::string NextNumberedName(const std::string& directory, const std::string& prefix,
                                        const std::string& extension,
                                        const std::function<bool(const std::string&)>& exists);

    // Next free "Screenshots/Screenshot-N.png" under the persistent folder, as a full path.
    static std::filesystem::path NextScreenshotPath();
};

}  // namespace engine
