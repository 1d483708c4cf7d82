#pragma once

#include <functional>
#include <string>

namespace engine {

// The native share sheet as this build offers it: the request is recorded as a
// "shareImage" line in platform.jsonl and, where a window exists, the text goes to the
// clipboard so it can be pasted somewhere real.
class ShareSheet {
public:
    static void ShareImage(const std::string& file, const std::string& title,
                           const std::string& subject, const std::string& text);

    // Installed by the window backend; false when the clipboard refused the text.
    static inline std::function<bool(const std::string&)> copyToClipboard;
    // Told after each request, with the text and whether it reached the clipboard, so the
    // UI can say what happened where no share sheet opens.
    static inline std::function<void(const std::string& text, bool copied)> onShared;
};

}  // namespace engine
