/*
 * Passes one image with its title, subject and text to the engine's share sheet.
 */
#include "framework/core/DSocial.h"

#include "engine/services/ShareSheet.h"

void DSocial::ShareImage(const std::string& path, const std::string& title,
                         const std::string& subject, const std::string& text) {
    engine::ShareSheet::ShareImage(path, title, subject, text);
}
