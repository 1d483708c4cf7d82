#pragma once

#include <string>

// The thin wrapper around the native share sheet.
class DSocial {
public:
    // One file attached (no explicit content type), with a title, a subject and a text.
    static void ShareImage(const std::string& path, const std::string& title,
                           const std::string& subject, const std::string& text);
};
