/*
 * Offers the text to the clipboard hook, records the request through Platform and then tells
 * onShared. The copy comes first because both later steps report its result.
 */
#include "engine/services/ShareSheet.h"

#include "engine/services/Platform.h"

namespace engine {

void ShareSheet::ShareImage(const std::string& file, const std::string& title,
                            const std::string& subject, const std::string& text) {
    // Without an installed hook, `copied` is simply false.
    bool copied = copyToClipboard && copyToClipboard(text);
    Platform::Get().Record("shareImage", {{"file", file},
                                          {"title", title},
                                          {"subject", subject},
                                          {"text", text},
                                          {"clipboard", copied}});
    if (onShared) onShared(text, copied);
}

}  // namespace engine
