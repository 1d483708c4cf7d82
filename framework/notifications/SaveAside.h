#pragma once

#include <string>

// Save files of the notification and retention managers that cannot be read.
namespace SaveAside {

// Renames "Saves/<name>" to "Saves/<name>.unreadable" (or ".unreadable.2" … when an older
// one is there) so the manager can start afresh without losing the bytes; logs what happened.
void KeepAside(const std::string& name);

}  // namespace SaveAside
